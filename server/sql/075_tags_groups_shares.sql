-- Project tags and their assignment to drawings, member groups, and read-only share links of a
-- drawing. Colours are stored only as "#rrggbb" because screens put them in style attributes.

create or replace function public.is_hex_colour(p_colour text) returns boolean
language sql immutable as $$
  select p_colour ~ '^#[0-9a-fA-F]{6}$'
$$;

create or replace function public.can_manage_project_lists(p_project uuid) returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select coalesce(public.project_role(p_project) in ('owner', 'editor'), false)
$$;

create table if not exists public.project_tags (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects (id) on delete cascade,
  name text not null check (char_length(name) between 1 and 40),
  color text not null default '#6b7280' check (public.is_hex_colour(color)),
  created_at timestamptz not null default now()
);
create index if not exists project_tags_project on public.project_tags (project_id, name);

create table if not exists public.sheet_tags (
  sheet_id uuid not null references public.sheets (id) on delete cascade,
  tag_id uuid not null references public.project_tags (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  created_at timestamptz not null default now(),
  primary key (sheet_id, tag_id)
);
create index if not exists sheet_tags_project on public.sheet_tags (project_id);
create index if not exists sheet_tags_tag on public.sheet_tags (tag_id);

create table if not exists public.project_groups (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects (id) on delete cascade,
  name text not null check (char_length(name) between 1 and 40),
  color text not null default '#6e56cf' check (public.is_hex_colour(color)),
  created_at timestamptz not null default now()
);
create index if not exists project_groups_project on public.project_groups (project_id, name);

create table if not exists public.project_group_members (
  group_id uuid not null references public.project_groups (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  created_at timestamptz not null default now(),
  primary key (group_id, user_id)
);
create index if not exists project_group_members_project on public.project_group_members (project_id);

-- Named lists (tags, groups): the server owns ids and times and trims the name.
create or replace function public.project_named_list_before_insert() returns trigger
language plpgsql set search_path = public, pg_temp as $$
begin
  new.id := gen_random_uuid();
  new.created_at := now();
  new.name := btrim(new.name);
  return new;
end $$;
drop trigger if exists project_tags_before_insert on public.project_tags;
create trigger project_tags_before_insert before insert on public.project_tags
  for each row execute function public.project_named_list_before_insert();
drop trigger if exists project_groups_before_insert on public.project_groups;
create trigger project_groups_before_insert before insert on public.project_groups
  for each row execute function public.project_named_list_before_insert();

-- An assignment takes its project from the sheet, and the tag must be one of that project.
create or replace function public.sheet_tags_before_insert() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  new.project_id := (select s.project_id from public.sheets s where s.id = new.sheet_id);
  new.created_at := now();
  if new.project_id is null or not exists (
       select 1 from public.project_tags t where t.id = new.tag_id and t.project_id = new.project_id) then
    raise exception '이 프로젝트의 태그가 아닙니다' using errcode = '23503';
  end if;
  return new;
end $$;
drop trigger if exists sheet_tags_before_insert on public.sheet_tags;
create trigger sheet_tags_before_insert before insert on public.sheet_tags
  for each row execute function public.sheet_tags_before_insert();

-- A membership takes its project from the group; only active members of that project join.
create or replace function public.project_group_members_before_insert() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  new.project_id := (select g.project_id from public.project_groups g where g.id = new.group_id);
  new.created_at := now();
  if new.project_id is null then
    raise exception 'group not found' using errcode = '23503';
  end if;
  if not exists (select 1 from public.project_members m
                 where m.project_id = new.project_id and m.user_id = new.user_id and m.status = 'active')
     and not exists (select 1 from public.projects p where p.id = new.project_id and p.owner_id = new.user_id) then
    raise exception '프로젝트의 활성 멤버만 그룹에 넣을 수 있습니다' using errcode = '23503';
  end if;
  return new;
end $$;
drop trigger if exists project_group_members_before_insert on public.project_group_members;
create trigger project_group_members_before_insert before insert on public.project_group_members
  for each row execute function public.project_group_members_before_insert();

-- Share links: only the token's SHA-256 is kept, in a column no client role may read.
create table if not exists public.share_links (
  id uuid primary key default gen_random_uuid(),
  target_sheet_id uuid not null references public.sheets (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  token_hash bytea not null unique,
  created_by uuid references auth.users (id) on delete set null,
  expires_at timestamptz not null,
  revoked_at timestamptz,
  created_at timestamptz not null default now()
);
create index if not exists share_links_sheet on public.share_links (target_sheet_id, created_at desc);

create or replace function public.create_sheet_share_token(p_sheet_id uuid, p_ttl_hours integer default 168)
returns jsonb
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_sheet public.sheets;
  v_token text := public.new_invitation_token();
  v_row public.share_links;
begin
  select * into v_sheet from public.sheets s where s.id = p_sheet_id;
  if not found or not public.has_project_permission(v_sheet.project_id, 'view') then
    raise exception 'sheet not found' using errcode = 'P0002';
  end if;
  if not public.has_project_permission(v_sheet.project_id, 'uploadSheets') then
    raise exception '공유 링크를 만들 권한이 없습니다' using errcode = '42501';
  end if;
  if v_sheet.file_type = 'ifc' then
    raise exception 'IFC(3D) 도면은 아직 링크로 공유할 수 없습니다' using errcode = '22023';
  end if;
  if v_sheet.storage_path is null then
    raise exception '파일이 저장되지 않은 도면은 공유할 수 없습니다' using errcode = '22023';
  end if;
  insert into public.share_links (target_sheet_id, project_id, token_hash, created_by, expires_at)
  values (v_sheet.id, v_sheet.project_id, public.invitation_token_hash(v_token), auth.uid(),
          now() + make_interval(hours => greatest(1, least(2160, coalesce(p_ttl_hours, 168)))))
  returning * into v_row;
  return jsonb_build_object('token', v_token, 'id', v_row.id, 'expires_at', v_row.expires_at);
end $$;

create or replace function public.revoke_sheet_share_token(p_id uuid) returns void
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_row public.share_links;
begin
  select * into v_row from public.share_links l where l.id = p_id for update;
  if not found or not public.has_project_permission(v_row.project_id, 'view') then
    raise exception 'link not found' using errcode = 'P0002';
  end if;
  if not public.has_project_permission(v_row.project_id, 'uploadSheets') then
    raise exception '공유 링크를 회수할 권한이 없습니다' using errcode = '42501';
  end if;
  update public.share_links l set revoked_at = coalesce(l.revoked_at, now()) where l.id = p_id;
end $$;

-- What the "share-sheet" function hands a holder of a live link: the sheet's own fields and its
-- published live markups, never an author. Every refusal is the same so a guess learns nothing.
create or replace function public.shared_sheet_view(p_token text) returns jsonb
language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
  v_link public.share_links;
  v_sheet public.sheets;
begin
  select * into v_link from public.share_links l where l.token_hash = public.invitation_token_hash(p_token);
  if found then
    select * into v_sheet from public.sheets s where s.id = v_link.target_sheet_id;
  end if;
  if v_link.id is null or v_link.revoked_at is not null or v_link.expires_at <= now()
     or v_sheet.id is null or v_sheet.storage_path is null or v_sheet.file_type = 'ifc' then
    raise exception 'link not found' using errcode = 'P0002';
  end if;
  return jsonb_build_object(
    'storagePath', v_sheet.storage_path,
    'fileType', v_sheet.file_type,
    'sheetName', v_sheet.name,
    'projectName', (select p.name from public.projects p where p.id = v_sheet.project_id),
    'pageCount', v_sheet.page_count,
    'markups', coalesce((
      select jsonb_agg(jsonb_build_object('ann_id', m.ann_id, 'kind', m.kind, 'payload', m.payload,
                                          'page_index', m.page_index, 'layer', m.layer,
                                          'review_status', m.review_status)
                       order by m.created_at, m.id)
        from public.markups m
       where m.sheet_id = v_sheet.id and m.visibility = 'published' and m.deleted_at is null), '[]'::jsonb));
end $$;

alter table public.project_tags enable row level security;
alter table public.sheet_tags enable row level security;
alter table public.project_groups enable row level security;
alter table public.project_group_members enable row level security;
alter table public.share_links enable row level security;

drop policy if exists project_tags_read on public.project_tags;
create policy project_tags_read on public.project_tags for select to authenticated
  using (public.has_project_permission(project_id, 'view'));
drop policy if exists project_tags_add on public.project_tags;
create policy project_tags_add on public.project_tags for insert to authenticated
  with check (public.has_project_permission(project_id, 'uploadSheets'));
drop policy if exists project_tags_remove on public.project_tags;
create policy project_tags_remove on public.project_tags for delete to authenticated
  using (public.has_project_permission(project_id, 'uploadSheets'));

drop policy if exists sheet_tags_read on public.sheet_tags;
create policy sheet_tags_read on public.sheet_tags for select to authenticated
  using (public.has_project_permission(project_id, 'view'));
drop policy if exists sheet_tags_add on public.sheet_tags;
create policy sheet_tags_add on public.sheet_tags for insert to authenticated
  with check (public.has_project_permission(project_id, 'uploadSheets'));
drop policy if exists sheet_tags_remove on public.sheet_tags;
create policy sheet_tags_remove on public.sheet_tags for delete to authenticated
  using (public.has_project_permission(project_id, 'uploadSheets'));

drop policy if exists project_groups_read on public.project_groups;
create policy project_groups_read on public.project_groups for select to authenticated
  using (public.has_project_permission(project_id, 'view'));
drop policy if exists project_groups_add on public.project_groups;
create policy project_groups_add on public.project_groups for insert to authenticated
  with check (public.can_manage_project_lists(project_id));
drop policy if exists project_groups_remove on public.project_groups;
create policy project_groups_remove on public.project_groups for delete to authenticated
  using (public.can_manage_project_lists(project_id));

drop policy if exists project_group_members_read on public.project_group_members;
create policy project_group_members_read on public.project_group_members for select to authenticated
  using (public.has_project_permission(project_id, 'view'));
drop policy if exists project_group_members_add on public.project_group_members;
create policy project_group_members_add on public.project_group_members for insert to authenticated
  with check (public.can_manage_project_lists(project_id));
drop policy if exists project_group_members_remove on public.project_group_members;
create policy project_group_members_remove on public.project_group_members for delete to authenticated
  using (public.can_manage_project_lists(project_id));

drop policy if exists share_links_read on public.share_links;
create policy share_links_read on public.share_links for select to authenticated
  using (public.has_project_permission(project_id, 'uploadSheets'));

revoke all on public.project_tags, public.sheet_tags, public.project_groups,
  public.project_group_members, public.share_links from anon, authenticated;
grant select, delete on public.project_tags, public.sheet_tags, public.project_groups,
  public.project_group_members to authenticated;
grant insert (project_id, name, color) on public.project_tags, public.project_groups to authenticated;
grant insert (sheet_id, tag_id, project_id) on public.sheet_tags to authenticated;
grant insert (group_id, user_id, project_id) on public.project_group_members to authenticated;
grant select (id, target_sheet_id, project_id, expires_at, revoked_at, created_at) on public.share_links to authenticated;
grant all on public.project_tags, public.sheet_tags, public.project_groups,
  public.project_group_members, public.share_links to service_role;

revoke all on function public.create_sheet_share_token(uuid, integer), public.revoke_sheet_share_token(uuid),
  public.shared_sheet_view(text), public.can_manage_project_lists(uuid) from public, anon;
revoke all on function public.shared_sheet_view(text) from authenticated;
grant execute on function public.create_sheet_share_token(uuid, integer), public.revoke_sheet_share_token(uuid),
  public.can_manage_project_lists(uuid) to authenticated, service_role;
grant execute on function public.shared_sheet_view(text) to service_role;
