-- Projects' own columns, dashboard folders, version sets and the drawing versions (sheets).
-- One sheets row is one version of one drawing; rows sharing (project_id, sheet_no) form its
-- chain. The server numbers versions and decides which one is current.

create table if not exists public.project_folders (
  id uuid primary key default gen_random_uuid(),
  owner_id uuid not null references auth.users (id) on delete cascade,
  name text not null check (name <> ''),
  created_at timestamptz not null default now()
);
create index if not exists project_folders_owner on public.project_folders (owner_id);

alter table public.projects add column if not exists site text not null default '';
alter table public.projects add column if not exists client text not null default '';
alter table public.projects add column if not exists code text not null default '';
alter table public.projects add column if not exists color text not null default '#0e9f6e';
alter table public.projects add column if not exists folder_id uuid
  references public.project_folders (id) on delete set null;
alter table public.projects add column if not exists favorite boolean not null default false;
alter table public.projects add column if not exists lat double precision;
alter table public.projects add column if not exists lng double precision;
alter table public.projects add column if not exists project_type text;

create table if not exists public.version_sets (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects (id) on delete cascade,
  name text not null check (btrim(name) <> ''),
  issue_date date,
  created_at timestamptz not null default now()
);
create index if not exists version_sets_project on public.version_sets (project_id);

create table if not exists public.sheets (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects (id) on delete cascade,
  name text not null default '',
  code text,
  scale text not null default '1:100',
  set_name text not null default '미분류',
  sheet_no text not null check (btrim(sheet_no) <> ''),
  version_no integer not null default 1 check (version_no >= 1),
  is_current boolean not null default false,
  file_type text not null default 'pdf' check (file_type in ('pdf', 'jpg', 'png', 'webp', 'ifc', 'dxf')),
  page_count integer not null default 1 check (page_count >= 1),
  storage_path text,
  thumbnail_path text,
  scan_status text not null default 'pending' check (scan_status in ('pending', 'clean', 'rejected')),
  markup_count integer not null default 0,
  review_status_counts jsonb not null default '{}',
  calibration jsonb not null default '{}',
  discipline text,
  floor text,
  zone text,
  revision text,
  version_set_id uuid references public.version_sets (id) on delete set null,
  superseded_by uuid references public.sheets (id) on delete set null,
  locked_at timestamptz,
  locked_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now(),
  constraint uq_sheets_chain_version unique (project_id, sheet_no, version_no)
);
create unique index if not exists sheets_one_current on public.sheets (project_id, sheet_no) where is_current;
create index if not exists sheets_project_created on public.sheets (project_id, created_at);
create index if not exists sheets_superseded_by on public.sheets (superseded_by);
create index if not exists sheets_version_set on public.sheets (version_set_id);

-- Serialises everything that numbers or re-points one chain.
create or replace function public.lock_sheet_chain(p_project uuid, p_sheet_no text) returns void
language sql volatile as $$
  select pg_advisory_xact_lock(hashtextextended(p_project::text || '/' || p_sheet_no, 30))
$$;

-- The canonical object names of a version's file and its thumbnail.
create or replace function public.sheet_file_path(p_project uuid, p_sheet uuid, p_version integer)
returns text language sql immutable as $$
  select p_project::text || '/' || p_sheet::text || '__v' || p_version::text || '.pdf'
$$;
create or replace function public.sheet_thumbnail_path(p_project uuid, p_sheet uuid)
returns text language sql immutable as $$
  select p_project::text || '/thumb_' || p_sheet::text || '.jpg'
$$;

create or replace function public.project_folders_before_write() returns trigger
language plpgsql set search_path = public, pg_temp as $$
begin
  if tg_op = 'INSERT' then
    new.id := gen_random_uuid();
    new.owner_id := coalesce(auth.uid(), new.owner_id);
    new.created_at := now();
  else
    new.id := old.id;
    new.owner_id := old.owner_id;
    new.created_at := old.created_at;
  end if;
  new.name := btrim(new.name);
  return new;
end $$;
drop trigger if exists project_folders_before_write on public.project_folders;
create trigger project_folders_before_write before insert or update on public.project_folders
  for each row execute function public.project_folders_before_write();

-- A project goes only into a folder of the person who moves it.
create or replace function public.projects_check_folder() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  if new.folder_id is not null
     and (tg_op = 'INSERT' or new.folder_id is distinct from old.folder_id)
     and auth.uid() is not null
     and not exists (select 1 from public.project_folders f
                     where f.id = new.folder_id and f.owner_id = auth.uid()) then
    raise exception '내 폴더로만 옮길 수 있습니다' using errcode = '42501';
  end if;
  return new;
end $$;
drop trigger if exists projects_check_folder on public.projects;
create trigger projects_check_folder before insert or update of folder_id on public.projects
  for each row execute function public.projects_check_folder();

create or replace function public.version_sets_before_write() returns trigger
language plpgsql set search_path = public, pg_temp as $$
begin
  new.id := gen_random_uuid();
  new.created_at := now();
  new.name := btrim(new.name);
  return new;
end $$;
drop trigger if exists version_sets_before_write on public.version_sets;
create trigger version_sets_before_write before insert on public.version_sets
  for each row execute function public.version_sets_before_write();

-- Inserts: the server numbers the version under the chain lock and owns every state column.
-- A version becomes current only through publish_sheet_version, once its file is clean.
create or replace function public.sheets_before_insert() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  v_head public.sheets;
begin
  new.sheet_no := btrim(new.sheet_no);
  if new.sheet_no = '' then
    raise exception 'sheet_no is required' using errcode = '23502';
  end if;
  if new.version_set_id is not null and not exists (
       select 1 from public.version_sets s where s.id = new.version_set_id and s.project_id = new.project_id) then
    raise exception '다른 프로젝트의 버전 세트입니다' using errcode = '23503';
  end if;
  perform public.lock_sheet_chain(new.project_id, new.sheet_no);
  select * into v_head from public.sheets s
    where s.project_id = new.project_id and s.sheet_no = new.sheet_no
    order by s.is_current desc, s.version_no desc limit 1;
  if found and v_head.locked_at is not null then
    raise exception 'ERR_SHEET_LOCKED: 잠긴 도면에는 새 버전을 올릴 수 없습니다' using errcode = '55006';
  end if;
  new.id := gen_random_uuid();
  new.version_no := coalesce((select max(s.version_no) from public.sheets s
                              where s.project_id = new.project_id and s.sheet_no = new.sheet_no), 0) + 1;
  new.is_current := false;
  new.storage_path := null;
  new.thumbnail_path := null;
  new.scan_status := 'pending';
  new.markup_count := 0;
  new.review_status_counts := '{}';
  new.calibration := '{}';
  new.superseded_by := null;
  new.locked_at := null;
  new.locked_by := null;
  new.created_at := clock_timestamp();
  return new;
end $$;
drop trigger if exists sheets_before_insert on public.sheets;
create trigger sheets_before_insert before insert on public.sheets
  for each row execute function public.sheets_before_insert();

-- Updates by clients reach only the granted columns; the two paths must be the canonical
-- names, and a version's file path is set once, to a present and clean object.
create or replace function public.sheets_before_update() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  new.id := old.id;
  new.project_id := old.project_id;
  new.sheet_no := old.sheet_no;
  new.version_no := old.version_no;
  new.created_at := old.created_at;
  if new.thumbnail_path is distinct from old.thumbnail_path and new.thumbnail_path is not null
     and new.thumbnail_path <> public.sheet_thumbnail_path(old.project_id, old.id) then
    raise exception 'thumbnail_path must be %', public.sheet_thumbnail_path(old.project_id, old.id)
      using errcode = '22023';
  end if;
  if new.storage_path is distinct from old.storage_path then
    if old.storage_path is not null then
      raise exception 'storage_path is already set' using errcode = '22023';
    end if;
    if new.storage_path <> public.sheet_file_path(old.project_id, old.id, old.version_no) then
      raise exception 'storage_path must be %', public.sheet_file_path(old.project_id, old.id, old.version_no)
        using errcode = '22023';
    end if;
    if new.scan_status <> 'clean' or not exists (
         select 1 from storage.objects o where o.bucket_id = 'drawings' and o.name = new.storage_path) then
      raise exception 'the file has not passed the scan' using errcode = '22023';
    end if;
  end if;
  return new;
end $$;
drop trigger if exists sheets_before_update on public.sheets;
create trigger sheets_before_update before update on public.sheets
  for each row execute function public.sheets_before_update();

-- A locked version is kept; a project's own deletion takes its locked versions with it.
create or replace function public.sheets_before_delete() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  if old.locked_at is not null and exists (select 1 from public.projects p where p.id = old.project_id) then
    raise exception 'ERR_SHEET_LOCKED: 잠긴 도면은 삭제할 수 없습니다' using errcode = '55006';
  end if;
  return old;
end $$;
drop trigger if exists sheets_before_delete on public.sheets;
create trigger sheets_before_delete before delete on public.sheets
  for each row execute function public.sheets_before_delete();

-- A version's stored objects go with its row, in the same transaction.
create or replace function public.sheets_after_delete() returns trigger
language plpgsql security definer set search_path = public, storage, pg_temp as $$
begin
  delete from storage.objects o
   where o.bucket_id = 'drawings'
     and o.name in (public.sheet_file_path(old.project_id, old.id, old.version_no),
                    public.sheet_thumbnail_path(old.project_id, old.id));
  return null;
end $$;
drop trigger if exists sheets_after_delete on public.sheets;
create trigger sheets_after_delete after delete on public.sheets
  for each row execute function public.sheets_after_delete();

-- A project's objects go with its row.
create or replace function public.projects_after_delete() returns trigger
language plpgsql security definer set search_path = public, storage, pg_temp as $$
begin
  delete from storage.objects o
   where o.bucket_id = 'drawings' and o.name like old.id::text || '/%';
  return null;
end $$;
drop trigger if exists projects_after_delete on public.projects;
create trigger projects_after_delete after delete on public.projects
  for each row execute function public.projects_after_delete();

alter table public.project_folders enable row level security;
alter table public.version_sets enable row level security;
alter table public.sheets enable row level security;

drop policy if exists project_folders_own on public.project_folders;
create policy project_folders_own on public.project_folders for all to authenticated
  using (owner_id = auth.uid()) with check (owner_id = auth.uid());

drop policy if exists version_sets_read on public.version_sets;
create policy version_sets_read on public.version_sets for select to authenticated
  using (public.has_project_permission(project_id, 'view'));
drop policy if exists version_sets_add on public.version_sets;
create policy version_sets_add on public.version_sets for insert to authenticated
  with check (public.has_project_permission(project_id, 'uploadSheets'));

drop policy if exists sheets_read on public.sheets;
create policy sheets_read on public.sheets for select to authenticated
  using (public.has_project_permission(project_id, 'view'));
drop policy if exists sheets_add on public.sheets;
create policy sheets_add on public.sheets for insert to authenticated
  with check (public.has_project_permission(project_id, 'uploadSheets'));
drop policy if exists sheets_change on public.sheets;
create policy sheets_change on public.sheets for update to authenticated
  using (public.has_project_permission(project_id, 'uploadSheets'))
  with check (public.has_project_permission(project_id, 'uploadSheets'));
drop policy if exists sheets_remove on public.sheets;
create policy sheets_remove on public.sheets for delete to authenticated
  using (public.has_project_permission(project_id, 'uploadSheets'));

revoke all on public.project_folders, public.version_sets, public.sheets from anon, authenticated;
grant select, insert, delete on public.project_folders to authenticated;
grant update (name) on public.project_folders to authenticated;
grant select on public.version_sets to authenticated;
grant insert (project_id, name, issue_date) on public.version_sets to authenticated;
grant select, delete on public.sheets to authenticated;
-- version_no and is_current are accepted and then decided by the server.
grant insert (project_id, name, set_name, scale, page_count, sheet_no, version_no, is_current,
              file_type, code, discipline, floor, zone, revision, version_set_id) on public.sheets to authenticated;
grant update (code, discipline, floor, zone, page_count, thumbnail_path, storage_path) on public.sheets to authenticated;
grant all on public.project_folders, public.version_sets, public.sheets to service_role;

grant update (name, site, client, code, color, folder_id, favorite, lat, lng, project_type, updated_at)
  on public.projects to authenticated;

-- Membership comes only from the owner trigger and accept_invitation.
drop policy if exists project_members_add on public.project_members;
revoke insert on public.project_members from authenticated;
