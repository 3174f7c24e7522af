-- Organisation names are shown in lists and mails: one line of at most 100 characters.
create or replace function public.create_org(p_name text, p_business_no text default null) returns uuid
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  v_uid uuid := auth.uid();
  v_name text := btrim(coalesce(p_name, ''));
  v_org uuid;
begin
  if v_uid is null then
    raise exception '로그인이 필요합니다' using errcode = '28000';
  end if;
  if v_name = '' then
    raise exception '조직 이름을 입력하세요' using errcode = '22023';
  end if;
  if char_length(v_name) > 100 or v_name ~ '[[:cntrl:]]' then
    raise exception '조직 이름은 한 줄, 100자 이내로 입력하세요' using errcode = '22023';
  end if;
  if char_length(coalesce(p_business_no, '')) > 40 then
    raise exception '사업자등록번호가 너무 깁니다' using errcode = '22023';
  end if;
  insert into public.orgs (name, business_no, created_by)
    values (v_name, nullif(btrim(coalesce(p_business_no, '')), ''), v_uid)
    returning id into v_org;
  insert into public.org_members (org_id, user_id, role) values (v_org, v_uid, 'owner');
  return v_org;
end $$;
