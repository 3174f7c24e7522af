-- Scope lines for tables and procedures that came after the scope map, each narrowed to the
-- token's granted projects; and the organisation agent's per-minute rate counted in the
-- database, so servers sharing it allow the agent its rate together, not each.

insert into public.api_token_scope_map (target, verb, scope)
select t, v, s from (values
  ('inspection:read', '{select}'::text[], '{field_surveys,field_survey_sheets}'::text[]),
  ('inspection:write', '{insert}', '{field_surveys,field_survey_sheets}'),
  ('issue:read', '{select}', '{issue_stamps}'),
  ('issue:write', '{insert,update}', '{issue_stamps}'),
  ('issue:delete', '{delete}', '{issue_stamps}'),
  ('chat:read', '{select}', '{chat_pin_drafts}'),
  ('actions:read', '{select}', '{project_actions,approval_requests,escalations}'),
  ('actions:read', '{execute}', '{rpc:query_action_inbox}'),
  ('impacts:draft', '{execute}', '{rpc:analyze_change_impacts_v1}'),
  ('notify:draft', '{select}', '{notification_plans,notification_plan_recipients}'),
  ('notify:draft', '{execute}', '{rpc:create_notification_plan,rpc:update_notification_plan_content,rpc:upsert_notification_plan_recipient,rpc:exclude_notification_plan_recipient}')
) as lines (s, verbs, targets), unnest(targets) t, unnest(verbs) v
on conflict do nothing;

select public.narrow_to_token_projects(('public.' || t)::regclass)
  from unnest(array['field_surveys', 'field_survey_sheets', 'issue_stamps', 'chat_pin_drafts', 'project_actions',
                    'approval_requests', 'escalations', 'notification_plans', 'notification_plan_recipients']) t;

create index if not exists agent_activity_agent_accepted on public.agent_activity (agent_id, occurred_at desc)
  where status = 'accepted';

-- Records one call of an agent and answers its fate: "accepted", "address_refused", or
-- "rate_limited" with the seconds until the oldest call in the last minute leaves it. The
-- advisory lock makes concurrent calls of one agent, from any server, count one after another.
create or replace function public.record_agent_call(
  p_owner uuid, p_agent uuid, p_token uuid, p_action text, p_address_allowed boolean, p_rate_per_minute integer
) returns table (status text, retry_after_seconds integer)
language plpgsql volatile set search_path = public, pg_temp as $$
#variable_conflict use_column
declare
  v_status text := 'accepted';
  v_wait integer;
  v_calls integer;
  v_oldest timestamptz;
begin
  if not p_address_allowed then
    v_status := 'address_refused';
  elsif p_rate_per_minute is not null then
    perform pg_advisory_xact_lock(hashtextextended('agent_rate/' || p_agent::text, 0));
    select count(*), min(w.occurred_at) into v_calls, v_oldest
      from (select a.occurred_at from public.agent_activity a
             where a.agent_id = p_agent and a.status = 'accepted' and a.occurred_at > clock_timestamp() - interval '1 minute'
             order by a.occurred_at desc limit p_rate_per_minute) w;
    if v_calls >= p_rate_per_minute then
      v_status := 'rate_limited';
      v_wait := greatest(1, ceil(extract(epoch from v_oldest + interval '1 minute' - clock_timestamp()))::integer);
    end if;
  end if;
  insert into public.agent_activity (owner_id, agent_id, token_id, action, status, occurred_at)
  values (p_owner, p_agent, p_token, left(p_action, 300), v_status, clock_timestamp());
  return query select v_status, v_wait;
end $$;
revoke execute on function public.record_agent_call(uuid, uuid, uuid, text, boolean, integer) from public, anon, authenticated;
