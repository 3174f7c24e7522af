-- Helpers that answer about a project by its id. Project and sheet ids travel in invitation
-- links and signed URLs, so they are not secrets: a signed-in caller learns through these only
-- about projects it may view. Helpers only procedures call are not the API's to run.

-- Whether the caller may learn about the project: any caller but a signed-in user is a
-- procedure's or the service's, and their own checks decide.
create or replace function public.caller_may_view(p_project uuid) returns boolean
language sql stable set search_path = public, pg_temp as $$
  select auth.role() is distinct from 'authenticated' or public.project_role(p_project) is not null
$$;

create or replace function public.sheet_project(p_sheet uuid) returns uuid
language sql stable security definer set search_path = public, pg_temp as $$
  select s.project_id from public.sheets s where s.id = p_sheet and public.caller_may_view(s.project_id)
$$;

create or replace function public.issue_project_of(p_issue uuid) returns uuid
language sql stable security definer set search_path = public, pg_temp as $$
  select i.project_id from public.issues i where i.id = p_issue and public.caller_may_view(i.project_id)
$$;

create or replace function public.workflow_record_project(p_kind text, p_id uuid) returns uuid
language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
  v_project uuid;
begin
  execute format('select project_id from public.%I where id = $1',
                 case p_kind when 'rfi' then 'rfis' when 'submittal' then 'submittal_items' end)
    into v_project using p_id;
  return case when public.caller_may_view(v_project) then v_project end;
end $$;

create or replace function public.is_project_owner_row(p_project uuid, p_user uuid) returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select public.caller_may_view(p_project)
     and exists (select 1 from public.projects p where p.id = p_project and p.owner_id = p_user)
$$;

create or replace function public.is_active_project_member(p_project uuid, p_user uuid) returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select public.caller_may_view(p_project)
     and (exists (select 1 from public.projects p where p.id = p_project and p.owner_id = p_user)
          or exists (select 1 from public.project_members m
                     where m.project_id = p_project and m.user_id = p_user and m.status = 'active'))
$$;

create or replace function public.issue_of_object(p_name text) returns uuid
language sql stable security definer set search_path = public, pg_temp as $$
  select i.id from public.issues i
   where p_name ~ '^[0-9a-f-]{36}/issue_[0-9a-f-]{36}__'
     and i.id = substring(p_name from '^[0-9a-f-]{36}/issue_([0-9a-f-]{36})__')::uuid
     and p_name ~ public.issue_object_pattern(i.project_id, i.id)
     and public.caller_may_view(i.project_id)
$$;

revoke execute on function public.checked_record_pin(uuid, uuid, integer, double precision, double precision),
  public.record_project_of(uuid, uuid), public.change_order_target_exists(uuid, text, text),
  public.sheet_chain_of(public.sheets)
  from public, anon, authenticated;
grant execute on function public.caller_may_view(uuid) to authenticated, service_role;

create or replace function public.document_object_named(p_name text) returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select exists (select 1 from public.project_documents d
                  where d.storage_path = p_name and public.caller_may_view(d.project_id))
$$;
