-- Webhook deliveries follow their owner's rights and their token's scopes: a subscription
-- stops with its owner's place in the project, each event goes out only when the token may
-- read that family of events, and an owner's agents lose their grant to a project the owner
-- leaves.

-- The scope a token needs to receive an event of this family.
create or replace function public.event_read_scope(p_verb text) returns text
language sql immutable as $$
  select case split_part(p_verb, '.', 1)
    when 'sheet' then 'sheet:read'
    when 'change' then 'changes:read'
    when 'impact' then 'impacts:read'
    when 'action' then 'actions:read'
    when 'approval' then 'actions:read'
    when 'escalation' then 'actions:read'
    when 'decision' then 'decisions:read'
    when 'notification' then 'notification:read'
    when 'acknowledgement' then 'notification:read'
  end
$$;

create or replace function public.subscription_is_usable(s public.event_subscriptions) returns boolean
language sql stable set search_path = public, pg_temp as $$
  select s.status = 'active' and s.expires_at > now()
     and exists (select 1 from public.agents a join public.api_tokens t on t.agent_id = a.id
                  where a.id = s.agent_id and t.id = s.credential_id and a.owner_id = s.owner_id
                    and t.owner_id = s.owner_id and a.kind = 'organization' and a.status = 'active'
                    and (a.expires_at is null or a.expires_at > now())
                    and t.revoked_at is null and t.expires_at > now())
     and exists (select 1 from public.agent_project_grants g where g.agent_id = s.agent_id and g.project_id = s.project_id)
     and exists (select 1 from public.projects p where p.id = s.project_id
                  and (p.owner_id = s.owner_id or exists (select 1 from public.project_members m
                        where m.project_id = p.id and m.user_id = s.owner_id and m.status = 'active')))
$$;

-- Usable, and its token may read this event's family.
create or replace function public.subscription_may_deliver(s public.event_subscriptions, p_verb text) returns boolean
language sql stable set search_path = public, pg_temp as $$
  select public.subscription_is_usable(s)
     and exists (select 1 from public.api_tokens t
                  where t.id = s.credential_id and public.event_read_scope(p_verb) = any (t.scopes))
$$;

create or replace function public.project_events_to_outbox() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  if not public.is_subscribable_verb(new.verb) then
    return null;
  end if;
  insert into public.event_outbox (subscription_id, event_id, event_name, body)
  select s.id, new.event_id, new.verb,
         jsonb_build_object('event_id', new.event_id, 'event', new.verb, 'project_id', new.project_id,
                            'occurred_at', new.occurred_at, 'actor_kind', new.actor_kind,
                            'subject_id', new.subject_id, 'data', new.data, 'evidence_refs', new.evidence_refs)::text
    from public.event_subscriptions s
   where s.project_id = new.project_id and new.verb = any (s.verb_filters) and public.subscription_may_deliver(s, new.verb)
  on conflict do nothing;
  return null;
end $$;

-- Rights are asked again when a delivery is claimed: they may have ended since it was queued.
create or replace function public.claim_webhook_deliveries(p_limit integer default 20)
returns table (outbox_id uuid, subscription_id uuid, event_id uuid, event_name text, body text, attempts integer,
               url text, secret_cipher bytea, usable boolean)
language sql volatile security definer set search_path = public, pg_temp as $$
  with due as (
    select o.id from public.event_outbox o
     where o.status = 'pending' and o.next_attempt_at <= now()
     order by o.next_attempt_at limit greatest(1, least(p_limit, 100))
     for update skip locked
  ), leased as (
    update public.event_outbox o set next_attempt_at = now() + interval '5 minutes'
      from due where o.id = due.id
    returning o.*
  )
  select l.id, l.subscription_id, l.event_id, l.event_name, l.body, l.attempts, s.url, s.secret_cipher,
         public.subscription_may_deliver(s, l.event_name)
    from leased l join public.event_subscriptions s on s.id = l.subscription_id
$$;

-- An owner who leaves a project (removed, or no longer active) takes their agents' grants to
-- it along.
create or replace function public.end_departed_owner_agent_grants() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  if tg_op = 'UPDATE' and new.status = 'active' then
    return null;
  end if;
  delete from public.agent_project_grants g
   using public.agents a
   where a.id = g.agent_id and a.owner_id = old.user_id and g.project_id = old.project_id;
  return null;
end $$;
revoke execute on function public.end_departed_owner_agent_grants() from public, anon, authenticated;

drop trigger if exists end_departed_owner_agent_grants on public.project_members;
create trigger end_departed_owner_agent_grants after delete or update of status on public.project_members
  for each row execute function public.end_departed_owner_agent_grants();

revoke execute on function public.event_read_scope(text) from public, anon;
grant execute on function public.event_read_scope(text) to authenticated, service_role;
revoke execute on function public.subscription_may_deliver(public.event_subscriptions, text) from public, anon, authenticated;
grant execute on function public.subscription_may_deliver(public.event_subscriptions, text) to service_role;
