-- Project documents (calculations, reports, status sheets) with their files in the bucket
-- "drawings" under {project}/doc_{uuid}.{ext}, and the facts of a project's type.

create table if not exists public.project_documents (
  id uuid primary key,
  group_id uuid not null,
  project_id uuid not null references public.projects (id) on delete cascade,
  kind text,
  title text not null check (length(title) between 1 and 300),
  file_name text not null check (length(file_name) between 1 and 300),
  storage_path text not null unique,
  file_type text not null check (file_type in ('pdf', 'xlsx', 'xls', 'docx', 'hwpx', 'png', 'jpg', 'webp')),
  file_size bigint not null check (file_size >= 0),
  is_current boolean not null default true,
  uploaded_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now(),
  -- The file lies in the project's folder under a fresh name with the document's own type.
  constraint project_documents_path check (
    storage_path ~ ('^' || project_id::text || '/doc_[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\.' || file_type || '$'))
);
create index if not exists project_documents_project on public.project_documents (project_id, created_at desc);

create or replace function public.project_documents_before_insert() returns trigger
language plpgsql set search_path = public, pg_temp as $$
begin
  new.group_id := coalesce(new.group_id, new.id);
  new.is_current := true;
  new.uploaded_by := auth.uid();
  new.created_at := now();
  return new;
end $$;
drop trigger if exists project_documents_before_insert on public.project_documents;
create trigger project_documents_before_insert before insert on public.project_documents
  for each row execute function public.project_documents_before_insert();

alter table public.project_documents enable row level security;
drop policy if exists project_documents_read on public.project_documents;
create policy project_documents_read on public.project_documents for select to authenticated
  using (public.has_project_permission(project_id, 'view'));
drop policy if exists project_documents_add on public.project_documents;
create policy project_documents_add on public.project_documents for insert to authenticated
  with check (public.has_project_permission(project_id, 'uploadDocuments'));
revoke all on public.project_documents from public, anon, authenticated;
grant select, insert on public.project_documents to authenticated;
grant all on public.project_documents to service_role;

-- A document object's name: {project}/doc_{uuid}.{allowed extension}.
create or replace function public.is_document_object(p_name text) returns boolean
language sql immutable as $$
  select public.drawing_project_of(p_name) is not null
     and storage.filename(p_name) ~ '^doc_[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\.(pdf|xlsx|xls|docx|hwpx|png|jpg|webp)$'
     and cardinality(storage.foldername(p_name)) = 1
$$;

create or replace function public.document_object_named(p_name text) returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select exists (select 1 from public.project_documents d where d.storage_path = p_name)
$$;

drop policy if exists drawings_document_read on storage.objects;
create policy drawings_document_read on storage.objects for select to authenticated
  using (bucket_id = 'drawings' and public.is_document_object(name)
         and public.has_project_permission(public.drawing_project_of(name), 'view'));

-- Insert only: no update policy, so an existing document file is never overwritten.
drop policy if exists drawings_document_create on storage.objects;
create policy drawings_document_create on storage.objects for insert to authenticated
  with check (bucket_id = 'drawings' and public.is_document_object(name)
              and public.has_project_permission(public.drawing_project_of(name), 'uploadDocuments'));

-- The uploader may take back a file whose row was never written (a failed insert).
drop policy if exists drawings_document_rollback on storage.objects;
create policy drawings_document_rollback on storage.objects for delete to authenticated
  using (bucket_id = 'drawings' and public.is_document_object(name) and owner = auth.uid()
         and not public.document_object_named(name));

grant execute on function public.is_document_object(text), public.document_object_named(text) to authenticated, service_role;

-- The facts a project of a given type keeps, held as data: one row per field.
create table if not exists public.project_type_fields (
  project_type text not null,
  field_key text not null check (field_key ~ '^[a-z][a-z0-9_]{0,62}$'),
  label text not null,
  unit text,
  sort_order integer not null default 0,
  primary key (project_type, field_key)
);
alter table public.project_type_fields enable row level security;
drop policy if exists project_type_fields_read on public.project_type_fields;
create policy project_type_fields_read on public.project_type_fields for select to authenticated using (true);
revoke all on public.project_type_fields from public, anon, authenticated;
grant select on public.project_type_fields to authenticated;
grant all on public.project_type_fields to service_role;

insert into public.project_type_fields (project_type, field_key, label, unit, sort_order) values
  ('공동주택', 'households', '세대수', '세대', 10),
  ('공동주택', 'buildings', '동수', '개동', 20),
  ('공동주택', 'floors_below', '지하 층수', '층', 30),
  ('공동주택', 'floors_above', '지상 최고 층수', '층', 40),
  ('공동주택', 'site_area', '대지면적', '㎡', 50),
  ('공동주택', 'gross_floor_area', '연면적', '㎡', 60),
  ('공동주택', 'structure', '구조형식', null, 70),
  ('공동주택', 'completion_date', '준공 예정일', null, 80)
on conflict (project_type, field_key) do nothing;

create table if not exists public.project_info_values (
  project_id uuid not null references public.projects (id) on delete cascade,
  field_key text not null,
  value text check (value is null or length(value) <= 2000),
  confirmed_empty boolean not null default false,
  source_version integer,
  source_page integer,
  source_note text,
  updated_by uuid references auth.users (id) on delete set null,
  updated_at timestamptz not null default now(),
  primary key (project_id, field_key)
);
alter table public.project_info_values enable row level security;
drop policy if exists project_info_values_read on public.project_info_values;
create policy project_info_values_read on public.project_info_values for select to authenticated
  using (public.has_project_permission(project_id, 'view'));
revoke all on public.project_info_values from public, anon, authenticated;
grant select on public.project_info_values to authenticated;
grant all on public.project_info_values to service_role;

-- Every fact of the project's type with its value; a field never set has no updated_at.
create or replace view public.project_info_current with (security_invoker = true) as
  select p.id as project_id, f.field_key, f.label, f.unit, f.sort_order,
         v.value, coalesce(v.confirmed_empty, false) as confirmed_empty,
         v.source_version, v.source_page, v.source_note, v.updated_at
  from public.projects p
  join public.project_type_fields f on f.project_type = p.project_type
  left join public.project_info_values v on v.project_id = p.id and v.field_key = f.field_key;
revoke all on public.project_info_current from public, anon, authenticated;
grant select on public.project_info_current to authenticated, service_role;

create or replace function public.set_project_info_value(
  p_project uuid, p_field_key text, p_value text, p_confirmed_empty boolean default false
) returns void
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  if auth.uid() is null then
    raise exception '로그인이 필요합니다' using errcode = '28000';
  end if;
  if coalesce(public.project_role(p_project), '') not in ('owner', 'editor') then
    raise exception '프로젝트 정보는 소유자와 편집자만 바꿀 수 있습니다' using errcode = '42501';
  end if;
  if not exists (select 1 from public.projects p join public.project_type_fields f
                   on f.project_type = p.project_type and f.field_key = p_field_key
                 where p.id = p_project) then
    raise exception '이 프로젝트 유형에 없는 항목입니다: %', p_field_key using errcode = '22023';
  end if;
  insert into public.project_info_values as v (project_id, field_key, value, confirmed_empty, source_note, updated_by, updated_at)
    values (p_project, p_field_key, nullif(btrim(p_value), ''), coalesce(p_confirmed_empty, false), null, auth.uid(), now())
  on conflict (project_id, field_key) do update
    set value = excluded.value, confirmed_empty = excluded.confirmed_empty, source_version = null,
        source_page = null, source_note = null, updated_by = excluded.updated_by, updated_at = excluded.updated_at;
end $$;
revoke all on function public.set_project_info_value(uuid, text, text, boolean) from public, anon;
grant execute on function public.set_project_info_value(uuid, text, text, boolean) to authenticated, service_role;
