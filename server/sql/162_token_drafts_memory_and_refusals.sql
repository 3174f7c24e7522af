-- The draft and memory scopes reach what they promise, and a call whose statement the token's
-- scopes refuse is recorded as refused in the agent's ledger.

insert into public.api_token_scope_map (target, verb, scope)
select t, v, s from (values
  -- An agent drafts an RFI's answer as a comment for a member to adopt; answering stays rfi:write.
  ('rfi:draft', '{select}'::text[], '{rfis,rfi_attachments,rfi_comments,rfi_activity}'::text[]),
  ('rfi:draft', '{insert}', '{rfi_comments}'),
  -- Pin drafts proposed to a channel, which a member sends or discards.
  ('chat:draft', '{select}', '{chat_pin_drafts,channels,message_drawing_refs}'),
  ('chat:draft', '{execute}', '{rpc:post_chat_pin_draft,rpc:discard_chat_pin_draft}'),
  -- The project's memory: its context pack and its ledger timeline.
  ('memory:read', '{select}', '{project_events,project_decisions}'),
  ('memory:read', '{execute}', '{rpc:get_context_bundle,rpc:query_project_timeline}')
) as lines (s, verbs, targets), unnest(targets) t, unnest(verbs) v
on conflict do nothing;

select public.narrow_to_token_projects(('public.' || t)::regclass)
  from unnest(array['rfis', 'rfi_attachments', 'rfi_comments', 'rfi_activity', 'chat_pin_drafts', 'channels',
                    'message_drawing_refs', 'project_events', 'project_decisions']) t
 where exists (select 1 from pg_attribute a
                where a.attrelid = ('public.' || t)::regclass and a.attname = 'project_id' and not a.attisdropped);

-- Calls let through the gate count against the rate, whatever the scope check said after.
create index if not exists agent_activity_agent_admitted on public.agent_activity (agent_id, occurred_at desc)
  where status in ('accepted', 'scope_refused');
drop index if exists public.agent_activity_agent_accepted;

-- As before, and answers the ledger row so a later refusal can be written onto it.
drop function if exists public.record_agent_call(uuid, uuid, uuid, text, boolean, integer);
create function public.record_agent_call(
  p_owner uuid, p_agent uuid, p_token uuid, p_action text, p_address_allowed boolean, p_rate_per_minute integer
) returns table (status text, retry_after_seconds integer, activity_id uuid)
language plpgsql volatile set search_path = public, pg_temp as $$
#variable_conflict use_column
declare
  v_status text := 'accepted';
  v_wait integer;
  v_calls integer;
  v_oldest timestamptz;
  v_id uuid;
begin
  if not p_address_allowed then
    v_status := 'address_refused';
  elsif p_rate_per_minute is not null then
    perform pg_advisory_xact_lock(hashtextextended('agent_rate/' || p_agent::text, 0));
    select count(*), min(w.occurred_at) into v_calls, v_oldest
      from (select a.occurred_at from public.agent_activity a
             where a.agent_id = p_agent and a.status in ('accepted', 'scope_refused')
               and a.occurred_at > clock_timestamp() - interval '1 minute'
             order by a.occurred_at desc limit p_rate_per_minute) w;
    if v_calls >= p_rate_per_minute then
      v_status := 'rate_limited';
      v_wait := greatest(1, ceil(extract(epoch from v_oldest + interval '1 minute' - clock_timestamp()))::integer);
    end if;
  end if;
  insert into public.agent_activity (owner_id, agent_id, token_id, action, status, occurred_at)
  values (p_owner, p_agent, p_token, left(p_action, 300), v_status, clock_timestamp())
  returning id into v_id;
  return query select v_status, v_wait, v_id;
end $$;
revoke execute on function public.record_agent_call(uuid, uuid, uuid, text, boolean, integer) from public, anon, authenticated;

-- The gate admitted the call, then the token's scopes refused its statement.
create or replace function public.record_agent_scope_refusal(p_activity uuid) returns void
language sql volatile set search_path = public, pg_temp as $$
  update public.agent_activity set status = 'scope_refused' where id = p_activity and status = 'accepted'
$$;
revoke execute on function public.record_agent_scope_refusal(uuid) from public, anon, authenticated;
