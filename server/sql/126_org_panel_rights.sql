-- The organisation panel's server side: a project moves only into an organisation its owner
-- manages, and a manager can hand out a pending invitation again with a fresh code (only the
-- codes' hashes are kept, so the old one cannot be shown; it stops working here).

create or replace function public.move_project_to_org(p_project uuid, p_org uuid) returns void
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  if auth.uid() is null then
    raise exception '로그인이 필요합니다' using errcode = '28000';
  end if;
  if not exists (select 1 from public.projects where id = p_project and owner_id = auth.uid()) then
    raise exception '프로젝트 소유자만 조직을 옮길 수 있습니다' using errcode = '42501';
  end if;
  if p_org is not null and not public.is_org_manager(p_org) then
    raise exception '소유자나 관리자인 조직으로만 옮길 수 있습니다' using errcode = '42501';
  end if;
  update public.projects set org_id = p_org where id = p_project;
end $$;

-- The new code of a pending invitation of an organisation I manage; the old code is void.
create or replace function public.issue_org_invitation_code(p_invitation uuid) returns text
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_token text := public.new_invitation_token();
begin
  update public.org_invitations i
     set token_hash = public.invitation_token_hash(v_token), expires_at = now() + interval '7 days'
   where i.id = p_invitation and i.status = 'pending' and public.is_org_manager(i.org_id);
  if not found then
    raise exception '초대를 찾을 수 없습니다' using errcode = 'P0002';
  end if;
  return v_token;
end $$;
revoke all on function public.issue_org_invitation_code(uuid) from public, anon;
grant execute on function public.issue_org_invitation_code(uuid) to authenticated, service_role;
