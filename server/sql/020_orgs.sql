-- Organisations, their members and invitations. Members are added only by create_org and
-- accept_org_invitation; the owner's row changes only through transfer_org_ownership.

create extension if not exists pgcrypto;

create table if not exists public.orgs (
  id uuid primary key default gen_random_uuid(),
  name text not null check (btrim(name) <> ''),
  business_no text,
  created_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now()
);

create table if not exists public.org_members (
  org_id uuid not null references public.orgs (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  role text not null check (role in ('owner', 'admin', 'member', 'guest')),
  created_at timestamptz not null default now(),
  primary key (org_id, user_id)
);
create unique index if not exists org_members_one_owner on public.org_members (org_id) where role = 'owner';
create index if not exists org_members_user on public.org_members (user_id);

create table if not exists public.org_invitations (
  id uuid primary key default gen_random_uuid(),
  org_id uuid not null references public.orgs (id) on delete cascade,
  email text not null check (email <> ''),
  role text not null default 'member' check (role in ('admin', 'member', 'guest')),
  invited_by uuid references auth.users (id) on delete set null,
  status text not null default 'pending' check (status in ('pending', 'accepted', 'revoked')),
  -- The code itself is handed out once, in the row the insert returns; only its hash stays.
  token text,
  token_hash bytea not null unique,
  expires_at timestamptz not null,
  accepted_by uuid references auth.users (id) on delete set null,
  accepted_at timestamptz,
  created_at timestamptz not null default now()
);
create index if not exists org_invitations_org on public.org_invitations (org_id, created_at desc);

-- The caller's role in an organisation, or null. Security definer so that policies on
-- org_members can ask without recursing into themselves.
create or replace function public.org_role_of(p_org uuid) returns text
language sql stable security definer set search_path = public, pg_temp as $$
  select m.role from public.org_members m where m.org_id = p_org and m.user_id = auth.uid()
$$;

create or replace function public.is_org_manager(p_org uuid) returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select coalesce(public.org_role_of(p_org) in ('owner', 'admin'), false)
$$;

create or replace function public.invitation_token_hash(p_token text) returns bytea
language sql immutable as $$
  select sha256(convert_to(btrim(coalesce(p_token, '')), 'UTF8'))
$$;

create or replace function public.org_invitations_before_insert() returns trigger
language plpgsql set search_path = public, pg_temp as $$
declare
  v_token text := rtrim(translate(encode(gen_random_bytes(32), 'base64'), '+/', '-_'), '=');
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

create or replace function public.org_invitations_forget_token() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  update public.org_invitations set token = null where id = new.id;
  return null;
end $$;

drop trigger if exists org_invitations_before_insert on public.org_invitations;
create trigger org_invitations_before_insert before insert on public.org_invitations
  for each row execute function public.org_invitations_before_insert();
drop trigger if exists org_invitations_forget_token on public.org_invitations;
create trigger org_invitations_forget_token after insert on public.org_invitations
  for each row execute function public.org_invitations_forget_token();

alter table public.orgs enable row level security;
alter table public.org_members enable row level security;
alter table public.org_invitations enable row level security;

drop policy if exists orgs_read on public.orgs;
create policy orgs_read on public.orgs for select to authenticated
  using (public.org_role_of(id) is not null);

drop policy if exists org_members_read on public.org_members;
create policy org_members_read on public.org_members for select to authenticated
  using (public.org_role_of(org_id) is not null);

-- Leaving, or a manager removing someone; never the owner.
drop policy if exists org_members_remove on public.org_members;
create policy org_members_remove on public.org_members for delete to authenticated
  using (role <> 'owner' and (user_id = auth.uid() or public.is_org_manager(org_id)));

drop policy if exists org_invitations_read on public.org_invitations;
create policy org_invitations_read on public.org_invitations for select to authenticated
  using (public.is_org_manager(org_id));

-- Admins invite members and guests; only the owner may invite an admin.
drop policy if exists org_invitations_create on public.org_invitations;
create policy org_invitations_create on public.org_invitations for insert to authenticated
  with check (
    public.org_role_of(org_id) = 'owner'
    or (public.org_role_of(org_id) = 'admin' and role in ('member', 'guest'))
  );

drop policy if exists org_invitations_revoke on public.org_invitations;
create policy org_invitations_revoke on public.org_invitations for update to authenticated
  using (public.is_org_manager(org_id) and status = 'pending')
  with check (status = 'revoked');

revoke all on public.orgs, public.org_members, public.org_invitations from anon, authenticated;
grant select on public.orgs to authenticated;
grant select, delete on public.org_members to authenticated;
grant select, insert on public.org_invitations to authenticated;
grant update (status) on public.org_invitations to authenticated;
grant all on public.orgs, public.org_members, public.org_invitations to service_role;

create or replace function public.create_org(p_name text, p_business_no text default null) returns uuid
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  v_uid uuid := auth.uid();
  v_org uuid;
begin
  if v_uid is null then
    raise exception '로그인이 필요합니다' using errcode = '28000';
  end if;
  if btrim(coalesce(p_name, '')) = '' then
    raise exception '조직 이름을 입력하세요' using errcode = '22023';
  end if;
  insert into public.orgs (name, business_no, created_by)
    values (btrim(p_name), nullif(btrim(coalesce(p_business_no, '')), ''), v_uid)
    returning id into v_org;
  insert into public.org_members (org_id, user_id, role) values (v_org, v_uid, 'owner');
  return v_org;
end $$;

-- Redeems an invitation code once, for the signed-in user whose confirmed e-mail it names.
create or replace function public.accept_org_invitation(p_token text) returns uuid
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  v_uid uuid := auth.uid();
  v_email text;
  v_confirmed timestamptz;
  v_inv public.org_invitations%rowtype;
begin
  if v_uid is null then
    raise exception '로그인이 필요합니다' using errcode = '28000';
  end if;
  select lower(u.email), u.email_confirmed_at into v_email, v_confirmed from auth.users u where u.id = v_uid;
  if v_confirmed is null then
    raise exception '이메일 인증을 마친 뒤 초대를 수락할 수 있습니다' using errcode = '42501';
  end if;
  -- The row lock makes a second, concurrent redemption wait and then see the code used.
  select * into v_inv from public.org_invitations
    where token_hash = public.invitation_token_hash(p_token) for update;
  if not found or v_inv.status <> 'pending' then
    raise exception '유효하지 않거나 이미 사용된 초대 코드입니다' using errcode = 'P0002';
  end if;
  if v_inv.expires_at <= now() then
    raise exception '만료된 초대 코드입니다' using errcode = '22023';
  end if;
  if v_inv.email <> v_email then
    raise exception '다른 이메일 주소로 보낸 초대입니다' using errcode = '42501';
  end if;
  update public.org_invitations
    set status = 'accepted', accepted_by = v_uid, accepted_at = now()
    where id = v_inv.id;
  insert into public.org_members (org_id, user_id, role) values (v_inv.org_id, v_uid, v_inv.role)
    on conflict (org_id, user_id) do nothing;
  return v_inv.org_id;
end $$;

-- Names and addresses of everyone who shares an organisation with the caller.
create or replace function public.org_member_identities()
returns table (user_id uuid, name text, email text)
language sql stable security definer set search_path = public, pg_temp as $$
  select distinct u.id,
    coalesce(nullif(btrim(u.raw_user_meta_data ->> 'name'), ''), nullif(btrim(u.raw_user_meta_data ->> 'full_name'), ''), ''),
    coalesce(u.email, '')
  from auth.users u
  where u.id in (
    select theirs.user_id from public.org_members theirs
    join public.org_members mine on mine.org_id = theirs.org_id
    where mine.user_id = auth.uid()
  )
$$;

create or replace function public.transfer_org_ownership(p_org uuid, p_user uuid) returns void
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  v_uid uuid := auth.uid();
begin
  if public.org_role_of(p_org) is distinct from 'owner' then
    raise exception '조직 소유자만 소유권을 넘길 수 있습니다' using errcode = '42501';
  end if;
  if p_user = v_uid then
    return;
  end if;
  if not exists (select 1 from public.org_members where org_id = p_org and user_id = p_user) then
    raise exception '조직 구성원에게만 소유권을 넘길 수 있습니다' using errcode = '22023';
  end if;
  update public.org_members set role = 'admin' where org_id = p_org and user_id = v_uid;
  update public.org_members set role = 'owner' where org_id = p_org and user_id = p_user;
end $$;

revoke all on function public.create_org(text, text), public.accept_org_invitation(text),
  public.org_member_identities(), public.transfer_org_ownership(uuid, uuid) from public, anon;
grant execute on function public.create_org(text, text), public.accept_org_invitation(text),
  public.org_member_identities(), public.transfer_org_ownership(uuid, uuid) to authenticated, service_role;
