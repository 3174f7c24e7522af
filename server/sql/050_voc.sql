-- Customer feedback (feature requests, bug reports, other remarks). Records are written
-- only through submit_voc, which decides the reporter and checks the fields; nobody
-- reads them through the REST layer until the operators' console grants it.

create table if not exists public.voc_entries (
  id uuid primary key default gen_random_uuid(),
  type text not null check (type in ('feature', 'bug', 'other')),
  title text not null check (char_length(title) between 1 and 200),
  body text not null default '' check (char_length(body) <= 8000),
  reporter uuid not null references auth.users (id) on delete cascade,
  project_id uuid references public.projects (id) on delete set null,
  status text not null default 'new' check (status in ('new', 'triaged', 'in_progress', 'shipped', 'declined')),
  created_at timestamptz not null default now()
);
create index if not exists voc_entries_created on public.voc_entries (created_at desc);
create index if not exists voc_entries_project on public.voc_entries (project_id);

alter table public.voc_entries enable row level security;
revoke all on public.voc_entries from public, anon, authenticated;
-- Row-level security without a policy: a signed-in caller's select sees no rows.
grant select on public.voc_entries to authenticated;
grant all on public.voc_entries to service_role;

create or replace function public.submit_voc(p_type text, p_title text, p_body text, p_project_id uuid)
returns text
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  v_title text := regexp_replace(coalesce(p_title, ''), '^\s+|\s+$', '', 'g');
  v_body text := regexp_replace(coalesce(p_body, ''), '^\s+|\s+$', '', 'g');
  v_id uuid;
begin
  if auth.uid() is null then
    raise exception '로그인이 필요합니다' using errcode = '28000';
  end if;
  if p_type is null or p_type not in ('feature', 'bug', 'other') then
    raise exception '알 수 없는 의견 유형입니다' using errcode = '22023';
  end if;
  if char_length(v_title) not between 1 and 200 then
    raise exception '제목은 1~200자로 입력하세요' using errcode = '22023';
  end if;
  if char_length(v_body) > 8000 then
    raise exception '내용은 8000자 이하로 입력하세요' using errcode = '22023';
  end if;
  if p_project_id is not null and public.project_role(p_project_id) is null then
    raise exception '이 프로젝트에 접근 권한이 없습니다' using errcode = '42501';
  end if;
  insert into public.voc_entries (type, title, body, reporter, project_id, status, created_at)
  values (p_type, v_title, v_body, auth.uid(), p_project_id, 'new', now())
  returning id into v_id;
  return v_id::text;
end
$$;

revoke execute on function public.submit_voc(text, text, text, uuid) from public, anon, service_role;
grant execute on function public.submit_voc(text, text, text, uuid) to authenticated;
