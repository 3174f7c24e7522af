-- Project invitations, membership changes and the project's own procedures. An invitation
-- code is handed out once (in the row the insert returns, or by issue_invitation_link); only
-- its hash is kept.

create table if not exists public.invitations (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects (id) on delete cascade,
  email text not null check (email <> ''),
  role text not null default 'viewer' check (role in ('editor', 'reviewer', 'viewer')),
  status text not null default 'pending' check (status in ('pending', 'accepted', 'revoked')),
  token text,
  token_hash bytea not null unique,
  invited_by uuid references auth.users (id) on delete set null,
  expires_at timestamptz not null,
  accepted_by uuid references auth.users (id) on delete set null,
  accepted_at timestamptz,
  created_at timestamptz not null default now()
);
create index if not exists invitations_project on public.invitations (project_id, status);
create index if not exists invitations_email on public.invitations (email) where status = 'pending';

create or replace function public.new_invitation_token() returns text
language sql volatile as $$
  select rtrim(translate(encode(gen_random_bytes(32), 'base64'), '+/', '-_'), '=')
$$;

create or replace function public.invitations_before_insert() returns trigger
language plpgsql set search_path = public, pg_temp as $$
declare
  v_token text := public.new_invitation_token();
begin
  new.id := gen_random_uuid();
  new.email := lower(btrim(new.email));
  new.invited_by := auth.uid();
  new.status := 'pending';
  new.token := v_token;
  new.token_hash := public.invitation_token_hash(v_token);
  new.expires_at := now() + interval '7 days';
  new.accepted_by := null;
  new.accepted_at := null;
  new.created_at := now();
  return new;
end $$;

create or replace function public.invitations_forget_token() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  update public.invitations set token = null where id = new.id;
  return null;
end $$;

drop trigger if exists invitations_before_insert on public.invitations;
create trigger invitations_before_insert before insert on public.invitations
  for each row execute function public.invitations_before_insert();
drop trigger if exists invitations_forget_token on public.invitations;
create trigger invitations_forget_token after insert on public.invitations
  for each row execute function public.invitations_forget_token();

-- The signed-in user's confirmed address, lower-cased; null when unconfirmed.
create or replace function public.my_confirmed_email() returns text
language sql stable security definer set search_path = public, pg_temp as $$
  select lower(u.email) from auth.users u where u.id = auth.uid() and u.email_confirmed_at is not null
$$;

alter table public.invitations enable row level security;

drop policy if exists invitations_read on public.invitations;
create policy invitations_read on public.invitations for select to authenticated
  using (public.project_role(project_id) is not null or email = public.my_confirmed_email());
drop policy if exists invitations_create on public.invitations;
create policy invitations_create on public.invitations for insert to authenticated
  with check (public.has_project_permission(project_id, 'manageMembers'));
drop policy if exists invitations_revoke on public.invitations;
create policy invitations_revoke on public.invitations for update to authenticated
  using (public.has_project_permission(project_id, 'manageMembers') and status = 'pending')
  with check (status = 'revoked');

revoke all on public.invitations from anon, authenticated;
grant select on public.invitations to authenticated;
grant insert (project_id, email, role) on public.invitations to authenticated;
grant update (status) on public.invitations to authenticated;
grant all on public.invitations to service_role;

-- Further codes of an invitation (a manager's copy link, the invitation mail); every code
-- of an invitation stops working once it is accepted, revoked or expired.
create table if not exists public.invitation_links (
  token_hash bytea primary key,
  invitation_id uuid not null references public.invitations (id) on delete cascade,
  created_at timestamptz not null default now()
);
create index if not exists invitation_links_invitation on public.invitation_links (invitation_id);
alter table public.invitation_links enable row level security;
revoke all on public.invitation_links from public, anon, authenticated;
grant all on public.invitation_links to service_role;

create or replace function public.issue_invitation_link(p_invitation uuid) returns text
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  v_inv public.invitations%rowtype;
  v_token text := public.new_invitation_token();
begin
  select * into v_inv from public.invitations where id = p_invitation;
  if not found or not public.has_project_permission(v_inv.project_id, 'manageMembers') then
    raise exception '초대를 관리할 권한이 없습니다' using errcode = '42501';
  end if;
  if v_inv.status <> 'pending' or v_inv.expires_at <= now() then
    raise exception '대기 중인 초대가 아닙니다' using errcode = '22023';
  end if;
  insert into public.invitation_links (token_hash, invitation_id)
    values (public.invitation_token_hash(v_token), v_inv.id);
  return v_token;
end $$;

-- Redeems a pending, unexpired invitation once, for the signed-in user whose confirmed
-- e-mail it names; by its code (a link) or by its id (the invitee's own banner).
create or replace function public.accept_invitation(p_token text default null, p_invitation uuid default null)
returns uuid
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  v_uid uuid := auth.uid();
  v_email text := public.my_confirmed_email();
  v_inv public.invitations%rowtype;
begin
  if v_uid is null then
    raise exception '로그인이 필요합니다' using errcode = '28000';
  end if;
  if v_email is null then
    raise exception '이메일 인증을 마친 뒤 초대를 수락할 수 있습니다' using errcode = '42501';
  end if;
  if p_invitation is not null then
    select * into v_inv from public.invitations where id = p_invitation for update;
  else
    select * into v_inv from public.invitations i
      where i.token_hash = public.invitation_token_hash(p_token)
         or i.id = (select l.invitation_id from public.invitation_links l
                    where l.token_hash = public.invitation_token_hash(p_token))
      for update;
  end if;
  if not found or v_inv.status <> 'pending' then
    raise exception '유효하지 않거나 이미 사용된 초대입니다' using errcode = 'P0002';
  end if;
  if v_inv.expires_at <= now() then
    raise exception '만료된 초대입니다' using errcode = '22023';
  end if;
  if v_inv.email <> v_email then
    raise exception '다른 이메일 주소로 보낸 초대입니다' using errcode = '42501';
  end if;
  update public.invitations set status = 'accepted', accepted_by = v_uid, accepted_at = now()
    where id = v_inv.id;
  -- An existing membership keeps its role; the owner stays the owner.
  insert into public.project_members (project_id, user_id, role, status, invited_by)
    values (v_inv.project_id, v_uid, v_inv.role, 'active', v_inv.invited_by)
    on conflict (project_id, user_id) do update set status = 'active'
    where public.project_members.status <> 'active';
  return v_inv.project_id;
end $$;

-- Hands the project to an active member in one step: the new owner's row becomes "owner",
-- mine "editor".
create or replace function public.transfer_project_ownership(p_project uuid, p_new_owner uuid) returns void
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  v_uid uuid := auth.uid();
begin
  if not exists (select 1 from public.projects where id = p_project and owner_id = v_uid for update) then
    raise exception '프로젝트 소유자만 소유권을 넘길 수 있습니다' using errcode = '42501';
  end if;
  if p_new_owner is null or p_new_owner = v_uid then
    raise exception '다른 멤버를 선택하세요' using errcode = '22023';
  end if;
  if not exists (select 1 from public.project_members
                 where project_id = p_project and user_id = p_new_owner and status = 'active') then
    raise exception '활성 멤버에게만 소유권을 넘길 수 있습니다' using errcode = '22023';
  end if;
  update public.projects set owner_id = p_new_owner where id = p_project;
  update public.project_members set role = 'owner' where project_id = p_project and user_id = p_new_owner;
  insert into public.project_members (project_id, user_id, role, status)
    values (p_project, v_uid, 'editor', 'active')
    on conflict (project_id, user_id) do update set role = 'editor', status = 'active';
end $$;

-- Names and addresses of everyone who shares a project with the caller.
create or replace function public.project_member_identities()
returns table (user_id uuid, name text, email text)
language sql stable security definer set search_path = public, pg_temp as $$
  select u.id,
    coalesce(nullif(btrim(u.raw_user_meta_data ->> 'name'), ''), nullif(btrim(u.raw_user_meta_data ->> 'full_name'), ''), ''),
    coalesce(u.email, '')
  from auth.users u
  where u.id in (
    select theirs.user_id from public.project_members theirs
    where theirs.status = 'active' and public.project_role(theirs.project_id) is not null
    union
    select p.owner_id from public.projects p where public.project_role(p.id) is not null
  )
$$;

-- Makes a version with a clean file the chain's current one. Publishing an older version
-- again rolls the chain back to it.
create or replace function public.publish_sheet_version(p_new_sheet uuid) returns void
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  v_sheet public.sheets%rowtype;
  v_old public.sheets%rowtype;
begin
  select * into v_sheet from public.sheets where id = p_new_sheet;
  if not found or not public.has_project_permission(v_sheet.project_id, 'uploadSheets') then
    raise exception '도면을 게시할 권한이 없습니다' using errcode = '42501';
  end if;
  perform public.lock_sheet_chain(v_sheet.project_id, v_sheet.sheet_no);
  select * into v_sheet from public.sheets where id = p_new_sheet;
  if v_sheet.storage_path is null or v_sheet.scan_status <> 'clean' then
    raise exception '검사를 통과한 파일이 없는 도면은 게시할 수 없습니다' using errcode = '22023';
  end if;
  select * into v_old from public.sheets
    where project_id = v_sheet.project_id and sheet_no = v_sheet.sheet_no and is_current and id <> v_sheet.id;
  if found then
    update public.sheets set is_current = false,
      superseded_by = case when v_old.version_no < v_sheet.version_no then v_sheet.id else superseded_by end
      where id = v_old.id;
  end if;
  update public.sheets set is_current = true, superseded_by = null where id = v_sheet.id;
  update public.projects set updated_at = now() where id = v_sheet.project_id;
end $$;

-- Sets or (with null) clears one page's calibration, leaving the other pages alone.
create or replace function public.set_sheet_calibration(p_sheet uuid, p_page integer, p_cal jsonb) returns void
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  v_project uuid;
begin
  select project_id into v_project from public.sheets where id = p_sheet;
  if v_project is null or not public.has_project_permission(v_project, 'uploadSheets') then
    raise exception '보정을 저장할 권한이 없습니다' using errcode = '42501';
  end if;
  if p_page is null or p_page < 0 then
    raise exception 'p_page must be a page index' using errcode = '22023';
  end if;
  update public.sheets set calibration = case
      when p_cal is null or p_cal = 'null'::jsonb then calibration - p_page::text
      else calibration || jsonb_build_object(p_page::text, p_cal) end
    where id = p_sheet;
end $$;

create or replace function public.lock_sheet(p_sheet uuid, p_locked boolean) returns void
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  v_project uuid;
begin
  select project_id into v_project from public.sheets where id = p_sheet;
  if v_project is null or public.project_role(v_project) is distinct from 'owner' then
    raise exception '프로젝트 소유자만 도면을 잠글 수 있습니다' using errcode = '42501';
  end if;
  update public.sheets set
    locked_at = case when p_locked then coalesce(locked_at, now()) end,
    locked_by = case when p_locked then coalesce(locked_by, auth.uid()) end
    where id = p_sheet;
end $$;

revoke all on function public.issue_invitation_link(uuid), public.accept_invitation(text, uuid),
  public.transfer_project_ownership(uuid, uuid), public.project_member_identities(),
  public.publish_sheet_version(uuid), public.set_sheet_calibration(uuid, integer, jsonb),
  public.lock_sheet(uuid, boolean), public.my_confirmed_email(), public.lock_sheet_chain(uuid, text)
  from public, anon;
grant execute on function public.issue_invitation_link(uuid), public.accept_invitation(text, uuid),
  public.transfer_project_ownership(uuid, uuid), public.project_member_identities(),
  public.publish_sheet_version(uuid), public.set_sheet_calibration(uuid, integer, jsonb),
  public.lock_sheet(uuid, boolean), public.my_confirmed_email() to authenticated, service_role;
