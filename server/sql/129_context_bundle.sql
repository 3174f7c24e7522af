-- The context pack an agent's ledger row opens: what the project's ledger holds up to a moment,
-- for its members only, and how many rows the caller's rights left out.

create or replace function public.get_context_bundle(p_subject_type text, p_subject_id uuid, p_as_of timestamptz default null)
returns jsonb
language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
  v_as_of timestamptz := coalesce(p_as_of, now());
  v_name text;
  v_events jsonb;
  v_changes jsonb;
  v_event_total integer;
  v_change_total integer;
  v_visible boolean;
begin
  if p_subject_type is distinct from 'project' then
    raise exception 'only projects have a context pack' using errcode = '22023';
  end if;
  if public.project_role(p_subject_id) is null then
    raise exception 'project not found' using errcode = 'P0002';
  end if;
  select p.name into v_name from public.projects p where p.id = p_subject_id;
  v_visible := public.has_project_permission(p_subject_id, 'view');
  select count(*) into v_event_total from public.project_events e where e.project_id = p_subject_id and e.occurred_at <= v_as_of;
  select count(*) into v_change_total from public.changes c where c.project_id = p_subject_id and c.created_at <= v_as_of;
  select coalesce(jsonb_agg(x order by x ->> 'occurred_at' desc), '[]') into v_events from (
    select jsonb_build_object('event_id', e.event_id, 'verb', e.verb, 'occurred_at', e.occurred_at,
                              'actor_kind', e.actor_kind, 'subject_id', e.subject_id) as x
      from public.project_events e
     where v_visible and e.project_id = p_subject_id and e.occurred_at <= v_as_of
     order by e.occurred_at desc, e.event_id desc limit 50) latest;
  select coalesce(jsonb_agg(x order by x ->> 'created_at' desc), '[]') into v_changes from (
    select jsonb_build_object('change_id', c.change_id, 'verification_status', c.verification_status,
                              'to_sheet_id', c.to_sheet_id, 'created_at', c.created_at) as x
      from public.changes c
     where v_visible and c.project_id = p_subject_id and c.created_at <= v_as_of
     order by c.created_at desc, c.change_id desc limit 50) latest;
  return jsonb_build_object(
    'subject_type', 'project',
    'subject', jsonb_build_object(
      'type', 'project', 'name', v_name,
      'fact_status', case when v_event_total + v_change_total = 0 then 'confirmed_empty' else 'confirmed' end,
      'evidence_links', jsonb_build_object(
        'status', case when not v_visible then 'unknown' when v_event_total = 0 then 'confirmed_empty' else 'confirmed' end,
        'items', jsonb_array_length(v_events),
        'reason', case when v_visible then null else 'not_confirmed' end)),
    'events', v_events,
    'changes', v_changes,
    'omissions', jsonb_build_object('permission_hidden', jsonb_build_object(
      'events', v_event_total - jsonb_array_length(v_events) - greatest(v_event_total - 50, 0) * v_visible::int,
      'changes', v_change_total - jsonb_array_length(v_changes) - greatest(v_change_total - 50, 0) * v_visible::int)));
end $$;

revoke all on function public.get_context_bundle(text, uuid, timestamptz) from public, anon;
grant execute on function public.get_context_bundle(text, uuid, timestamptz) to authenticated, service_role;

insert into public.api_token_scope_map (target, verb, scope)
values ('rpc:get_context_bundle', 'execute', 'changes:read')
on conflict do nothing;
