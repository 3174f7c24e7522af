-- Project names are shown in lists and mailed in invitations: one line of at most 100
-- characters, without control or bidirectional characters that make it read otherwise.
create or replace function public.projects_name_check() returns trigger
language plpgsql set search_path = public, pg_temp as $$
begin
  if char_length(new.name) > 100
     or new.name ~ '[[:cntrl:]\u0080-\u009f\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069]' then
    raise exception '프로젝트 이름은 한 줄, 100자 이내로 입력하세요' using errcode = '22023';
  end if;
  return new;
end $$;
drop trigger if exists projects_name_check on public.projects;
create trigger projects_name_check before insert or update of name on public.projects
  for each row execute function public.projects_name_check();
