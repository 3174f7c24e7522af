-- The operators' console: companies, members and switches. Every procedure asks
-- require_app_operator first; hiding the console in the client is only a convenience.
-- API tokens never act as operators: a token is an outside agent, not the person.

create or replace function public.am_i_app_admin() returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select coalesce(auth.jwt() ->> 'token_id', '') = ''
     and exists (select 1 from public.app_admins a where a.user_id = auth.uid())
$$;

create or replace function public.require_app_operator() returns void
language plpgsql stable security definer set search_path = public, pg_temp as $$
begin
  if not public.am_i_app_admin() then
    raise exception '운영자만 할 수 있습니다' using errcode = '42501';
  end if;
end $$;

create or replace function public.user_display_name(p_meta jsonb) returns text
language sql immutable set search_path = public, pg_temp as $$
  select coalesce(nullif(btrim(p_meta ->> 'name'), ''), nullif(btrim(p_meta ->> 'full_name'), ''))
$$;

create or replace function public.admin_list_orgs()
returns table (org_id uuid, org_name text, business_no text, created_at timestamptz, member_count integer,
               project_count integer, owner_emails text[], features text[])
language plpgsql stable security definer set search_path = public, pg_temp as $$
begin
  perform public.require_app_operator();
  return query
  select o.id, o.name, o.business_no, o.created_at,
    (select count(*)::integer from public.org_members m where m.org_id = o.id),
    (select count(*)::integer from public.projects p where p.org_id = o.id),
    coalesce((select array_agg(u.email order by u.email) from public.org_members m
               join auth.users u on u.id = m.user_id where m.org_id = o.id and m.role = 'owner'), '{}'),
    coalesce((select array_agg(f.feature order by f.feature) from public.org_features f where f.org_id = o.id), '{}')
  from public.orgs o
  order by o.created_at desc;
end $$;

create or replace function public.admin_org_detail(p_org uuid) returns jsonb
language plpgsql stable security definer set search_path = public, pg_temp as $$
begin
  perform public.require_app_operator();
  if not exists (select 1 from public.orgs where id = p_org) then
    raise exception '회사를 찾을 수 없습니다' using errcode = 'P0002';
  end if;
  return jsonb_build_object(
    'members', coalesce((
      select jsonb_agg(jsonb_build_object('user_id', m.user_id, 'email', u.email,
               'name', public.user_display_name(u.raw_user_meta_data), 'role', m.role, 'joined_at', m.created_at)
             order by m.created_at)
        from public.org_members m join auth.users u on u.id = m.user_id where m.org_id = p_org), '[]'),
    'projects', coalesce((
      select jsonb_agg(jsonb_build_object('id', p.id, 'name', p.name, 'owner_email', u.email, 'created_at', p.created_at)
             order by p.created_at desc)
        from public.projects p left join auth.users u on u.id = p.owner_id where p.org_id = p_org), '[]'));
end $$;

create or replace function public.admin_account_id(p_email text) returns uuid
language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
  v_id uuid;
begin
  select u.id into v_id from auth.users u where lower(u.email) = lower(btrim(coalesce(p_email, '')));
  if v_id is null then
    raise exception '가입한 회원이 아닙니다: %', btrim(coalesce(p_email, '')) using errcode = '22023';
  end if;
  return v_id;
end $$;

create or replace function public.admin_check_org_fields(p_name text, p_business_no text) returns void
language plpgsql immutable set search_path = public, pg_temp as $$
begin
  if char_length(btrim(coalesce(p_name, ''))) not between 1 and 120 or p_name ~ '[[:cntrl:]]' then
    raise exception '회사 이름은 한 줄, 1~120자로 입력하세요' using errcode = '22023';
  end if;
  if char_length(coalesce(p_business_no, '')) > 40 then
    raise exception '사업자등록번호가 너무 깁니다' using errcode = '22023';
  end if;
end $$;

create or replace function public.admin_create_org(p_name text, p_business_no text, p_owner_email text) returns text
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  v_owner uuid;
  v_org uuid;
begin
  perform public.require_app_operator();
  perform public.admin_check_org_fields(p_name, p_business_no);
  v_owner := public.admin_account_id(p_owner_email);
  insert into public.orgs (name, business_no, created_by)
    values (btrim(p_name), nullif(btrim(coalesce(p_business_no, '')), ''), auth.uid())
    returning id into v_org;
  insert into public.org_members (org_id, user_id, role) values (v_org, v_owner, 'owner');
  return v_org::text;
end $$;

create or replace function public.admin_update_org(p_org uuid, p_name text, p_business_no text) returns boolean
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  perform public.require_app_operator();
  perform public.admin_check_org_fields(p_name, p_business_no);
  update public.orgs set name = btrim(p_name), business_no = nullif(btrim(coalesce(p_business_no, '')), '')
   where id = p_org;
  return found;
end $$;

-- A null role removes the member. A new owner demotes the old one to admin; the last owner
-- stays, so a company is never left without one. The company's row is locked meanwhile.
create or replace function public.admin_set_org_member(p_org uuid, p_email text, p_role text) returns void
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  v_user uuid;
  v_current text;
begin
  perform public.require_app_operator();
  perform 1 from public.orgs where id = p_org for update;
  if not found then
    raise exception '회사를 찾을 수 없습니다' using errcode = 'P0002';
  end if;
  if p_role is not null and p_role not in ('owner', 'admin', 'member', 'guest') then
    raise exception '알 수 없는 역할입니다' using errcode = '22023';
  end if;
  v_user := public.admin_account_id(p_email);
  select role into v_current from public.org_members where org_id = p_org and user_id = v_user;
  if v_current = 'owner' and p_role is distinct from 'owner' then
    raise exception '회사에는 소유자가 최소 1명 남아야 합니다' using errcode = '22023';
  end if;
  if p_role is null then
    delete from public.org_members where org_id = p_org and user_id = v_user;
    return;
  end if;
  if p_role = 'owner' then
    update public.org_members set role = 'admin' where org_id = p_org and role = 'owner' and user_id <> v_user;
  end if;
  insert into public.org_members (org_id, user_id, role) values (p_org, v_user, p_role)
    on conflict (org_id, user_id) do update set role = excluded.role;
end $$;

create or replace function public.admin_check_feature(p_feature text) returns void
language plpgsql immutable set search_path = public, pg_temp as $$
begin
  if coalesce(p_feature, '') !~ '^[a-z_]{1,40}$' then
    raise exception '알 수 없는 기능입니다' using errcode = '22023';
  end if;
end $$;

create or replace function public.admin_set_org_feature(p_org uuid, p_feature text, p_enabled boolean) returns boolean
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  perform public.require_app_operator();
  perform public.admin_check_feature(p_feature);
  if not exists (select 1 from public.orgs where id = p_org) then
    raise exception '회사를 찾을 수 없습니다' using errcode = 'P0002';
  end if;
  if p_enabled then
    insert into public.org_features (org_id, feature) values (p_org, p_feature) on conflict do nothing;
  else
    delete from public.org_features where org_id = p_org and feature = p_feature;
  end if;
  return exists (select 1 from public.org_features where org_id = p_org and feature = p_feature);
end $$;

create or replace function public.admin_set_user_feature(p_user uuid, p_feature text, p_enabled boolean) returns boolean
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  perform public.require_app_operator();
  perform public.admin_check_feature(p_feature);
  if not exists (select 1 from auth.users where id = p_user) then
    raise exception '회원을 찾을 수 없습니다' using errcode = 'P0002';
  end if;
  if p_enabled then
    insert into public.user_features (user_id, feature) values (p_user, p_feature) on conflict do nothing;
  else
    delete from public.user_features where user_id = p_user and feature = p_feature;
  end if;
  return exists (select 1 from public.user_features where user_id = p_user and feature = p_feature);
end $$;

create or replace function public.admin_list_users()
returns table (id uuid, name text, email text, created_at timestamptz, project_count integer, is_admin boolean)
language plpgsql stable security definer set search_path = public, pg_temp as $$
begin
  perform public.require_app_operator();
  return query
  select u.id, coalesce(public.user_display_name(u.raw_user_meta_data), ''), u.email, u.created_at,
    (select count(*)::integer from public.projects p where p.owner_id = u.id),
    exists (select 1 from public.app_admins a where a.user_id = u.id)
  from auth.users u
  order by u.created_at desc;
end $$;

create or replace function public.admin_list_user_features()
returns table (user_id uuid, features text[])
language plpgsql stable security definer set search_path = public, pg_temp as $$
begin
  perform public.require_app_operator();
  return query
  select f.user_id, array_agg(f.feature order by f.feature) from public.user_features f group by f.user_id;
end $$;

-- Operators may name others; nobody revokes their own right, and the last operator stays.
-- The table lock makes two revocations at once see each other.
create or replace function public.admin_set_app_admin(p_user uuid, p_on boolean) returns boolean
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  perform public.require_app_operator();
  if not exists (select 1 from auth.users where id = p_user) then
    raise exception '회원을 찾을 수 없습니다' using errcode = 'P0002';
  end if;
  if p_on then
    insert into public.app_admins (user_id) values (p_user) on conflict do nothing;
    return true;
  end if;
  if p_user = auth.uid() then
    raise exception '본인 권한은 회수할 수 없습니다' using errcode = '42501';
  end if;
  lock table public.app_admins in share row exclusive mode;
  if (select count(*) from public.app_admins where user_id <> p_user) = 0 then
    raise exception '마지막 운영자는 해제할 수 없습니다' using errcode = '22023';
  end if;
  delete from public.app_admins where user_id = p_user;
  return true;
end $$;

revoke execute on function public.require_app_operator(), public.user_display_name(jsonb),
  public.admin_account_id(text), public.admin_check_org_fields(text, text), public.admin_check_feature(text)
  from public, anon, authenticated;

revoke execute on function public.admin_list_orgs(), public.admin_org_detail(uuid),
  public.admin_create_org(text, text, text), public.admin_update_org(uuid, text, text),
  public.admin_set_org_member(uuid, text, text), public.admin_set_org_feature(uuid, text, boolean),
  public.admin_set_user_feature(uuid, text, boolean), public.admin_list_users(),
  public.admin_list_user_features(), public.admin_set_app_admin(uuid, boolean)
  from public, anon;
grant execute on function public.admin_list_orgs(), public.admin_org_detail(uuid),
  public.admin_create_org(text, text, text), public.admin_update_org(uuid, text, text),
  public.admin_set_org_member(uuid, text, text), public.admin_set_org_feature(uuid, text, boolean),
  public.admin_set_user_feature(uuid, text, boolean), public.admin_list_users(),
  public.admin_list_user_features(), public.admin_set_app_admin(uuid, boolean)
  to authenticated;
