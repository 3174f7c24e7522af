-- Webhook event subscriptions of organisation agents: a project's ledger events go to an
-- outside HTTPS address, signed with a secret the server keeps encrypted. Clients read and
-- change their subscriptions through procedures only; the secret never leaves the server
-- except once, in the answer that creates it.

create table if not exists public.event_subscriptions (
  id uuid primary key default gen_random_uuid(),
  owner_id uuid not null references auth.users (id) on delete cascade,
  agent_id uuid not null references public.agents (id) on delete cascade,
  credential_id uuid not null references public.api_tokens (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  url text not null check (char_length(url) <= 2048),
  verb_filters text[] not null check (cardinality(verb_filters) between 1 and 32),
  status text not null default 'active' check (status in ('active', 'disabled', 'revoked')),
  secret_cipher bytea not null,
  expires_at timestamptz not null,
  failures_in_row integer not null default 0,
  created_at timestamptz not null default now()
);
create index if not exists event_subscriptions_project on public.event_subscriptions (project_id) where status = 'active';
create index if not exists event_subscriptions_owner on public.event_subscriptions (owner_id, created_at);

create table if not exists public.event_outbox (
  id uuid primary key default gen_random_uuid(),
  subscription_id uuid not null references public.event_subscriptions (id) on delete cascade,
  event_id uuid not null,
  event_name text not null,
  body text not null,
  status text not null default 'pending' check (status in ('pending', 'delivered', 'dead')),
  attempts integer not null default 0,
  next_attempt_at timestamptz not null default now(),
  created_at timestamptz not null default now(),
  unique (subscription_id, event_id)
);
create index if not exists event_outbox_due on public.event_outbox (next_attempt_at) where status = 'pending';

create table if not exists public.delivery_attempts (
  id bigint generated always as identity primary key,
  outbox_id uuid not null references public.event_outbox (id) on delete cascade,
  attempted_at timestamptz not null default now(),
  status_code integer,
  error text
);
create index if not exists delivery_attempts_outbox on public.delivery_attempts (outbox_id, attempted_at);

alter table public.event_subscriptions enable row level security;
alter table public.event_outbox enable row level security;
alter table public.delivery_attempts enable row level security;
revoke all on public.event_subscriptions, public.event_outbox, public.delivery_attempts from public, anon, authenticated;
grant all on public.event_subscriptions, public.event_outbox, public.delivery_attempts to service_role;

-- Event names a subscription may ask for: the ledger's areas; delivery.* reports on the
-- deliveries themselves and would feed back into them.
create or replace function public.is_subscribable_verb(p_verb text) returns boolean
language sql immutable as $$
  select coalesce(p_verb ~ '^(sheet|change|impact|action|decision|approval|acknowledgement|notification|escalation)\.[a-z_]{1,64}$', false)
$$;

-- A credential that may carry a subscription: the agent's live token, the agent an active
-- organisation agent, both mine.
create or replace function public.subscription_is_usable(s public.event_subscriptions) returns boolean
language sql stable set search_path = public, pg_temp as $$
  select s.status = 'active' and s.expires_at > now()
     and exists (select 1 from public.agents a join public.api_tokens t on t.agent_id = a.id
                  where a.id = s.agent_id and t.id = s.credential_id and a.owner_id = s.owner_id
                    and t.owner_id = s.owner_id and a.kind = 'organization' and a.status = 'active'
                    and (a.expires_at is null or a.expires_at > now())
                    and t.revoked_at is null and t.expires_at > now())
     and exists (select 1 from public.agent_project_grants g where g.agent_id = s.agent_id and g.project_id = s.project_id)
$$;

-- Called by the "outbox-dispatch" function after it checked the address and encrypted the
-- secret; the service role alone runs it, naming the signed-in caller.
create or replace function public.create_event_subscription_for(
  p_owner uuid, p_project_id uuid, p_agent_id uuid, p_credential_id uuid, p_url text, p_verb_filters text[],
  p_expires_at timestamptz, p_secret_cipher bytea
) returns uuid
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_row public.event_subscriptions;
  v_verbs text[] := (select array_agg(distinct btrim(v) order by btrim(v)) from unnest(p_verb_filters) v);
begin
  if coalesce(cardinality(v_verbs), 0) = 0 or exists (select 1 from unnest(v_verbs) v where not public.is_subscribable_verb(v)) then
    raise exception 'unknown event names' using errcode = '22023';
  end if;
  if p_expires_at is null or p_expires_at <= now() or p_expires_at > now() + interval '1 year' then
    raise exception 'a subscription expires within a year' using errcode = '22023';
  end if;
  insert into public.event_subscriptions (owner_id, agent_id, credential_id, project_id, url, verb_filters, secret_cipher, expires_at)
  values (p_owner, p_agent_id, p_credential_id, p_project_id, p_url, v_verbs, p_secret_cipher, p_expires_at)
  returning * into v_row;
  if not public.subscription_is_usable(v_row)
     or not exists (select 1 from public.projects p where p.id = p_project_id
                     and (p.owner_id = p_owner or exists (select 1 from public.project_members m
                           where m.project_id = p.id and m.user_id = p_owner and m.status = 'active'))) then
    raise exception 'agent, credential or project not usable' using errcode = '42501';
  end if;
  return v_row.id;
end $$;

create or replace function public.list_event_subscriptions(p_project_id uuid default null)
returns table (subscription_id uuid, project_id uuid, agent_id uuid, credential_id uuid, url text, status text,
               verb_filters text[], expires_at timestamptz, created_at timestamptz)
language sql stable security definer set search_path = public, pg_temp as $$
  select s.id, s.project_id, s.agent_id, s.credential_id, s.url, s.status, s.verb_filters, s.expires_at, s.created_at
    from public.event_subscriptions s
   where s.owner_id = auth.uid() and (p_project_id is null or s.project_id = p_project_id)
   order by s.created_at desc, s.id
$$;

-- Mine only; a revoked subscription stays revoked, and enabling one starts its failure count afresh.
create or replace function public.set_event_subscription_status(p_subscription_id uuid, p_status text) returns boolean
language plpgsql volatile security definer set search_path = public, pg_temp as $$
begin
  if p_status is null or p_status not in ('active', 'disabled', 'revoked') then
    raise exception 'unknown status' using errcode = '22023';
  end if;
  update public.event_subscriptions s
     set status = p_status, failures_in_row = case when p_status = 'active' then 0 else s.failures_in_row end
   where s.id = p_subscription_id and s.owner_id = auth.uid() and s.status <> 'revoked';
  return found;
end $$;

-- Each ledger event waits in the outbox of every live subscription of its project that asks for it.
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
   where s.project_id = new.project_id and new.verb = any (s.verb_filters) and public.subscription_is_usable(s)
  on conflict do nothing;
  return null;
end $$;
drop trigger if exists project_events_to_outbox on public.project_events;
create trigger project_events_to_outbox after insert on public.project_events
  for each row execute function public.project_events_to_outbox();

-- Deliveries due now, leased for five minutes so another server does not send them too.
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
         public.subscription_is_usable(s)
    from leased l join public.event_subscriptions s on s.id = l.subscription_id
$$;

-- One attempt's outcome: delivered; retried after 30 s, 2 min, 10 min, 1 h, 6 h and 24 h on a
-- time-out, 408, 429 or 5xx; otherwise given up. A 410 or ten failures in a row disable the
-- subscription and leave an escalation in the project's ledger.
create or replace function public.record_webhook_delivery(p_outbox_id uuid, p_status_code integer, p_error text)
returns void
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_delays interval[] := array[interval '30 seconds', interval '2 minutes', interval '10 minutes', interval '1 hour',
                               interval '6 hours', interval '24 hours'];
  v_outbox public.event_outbox;
  v_sub public.event_subscriptions;
  v_ok boolean := p_status_code between 200 and 299;
  v_retry boolean := p_status_code is null or p_status_code in (408, 429) or p_status_code between 500 and 599;
begin
  update public.event_outbox o set attempts = o.attempts + 1 where o.id = p_outbox_id returning * into v_outbox;
  if not found then
    return;
  end if;
  insert into public.delivery_attempts (outbox_id, status_code, error) values (p_outbox_id, p_status_code, left(p_error, 500));
  update public.event_outbox o
     set status = case when v_ok then 'delivered'
                       when v_retry and v_outbox.attempts <= cardinality(v_delays) then 'pending'
                       else 'dead' end,
         next_attempt_at = now() + coalesce(v_delays[v_outbox.attempts], interval '0')
   where o.id = p_outbox_id;
  update public.event_subscriptions s
     set failures_in_row = case when v_ok then 0 else s.failures_in_row + 1 end
   where s.id = v_outbox.subscription_id
  returning * into v_sub;
  if v_sub.status = 'active' and (p_status_code = 410 or v_sub.failures_in_row >= 10) then
    update public.event_subscriptions set status = 'disabled' where id = v_sub.id;
    update public.event_outbox set status = 'dead' where subscription_id = v_sub.id and status = 'pending';
    perform public.record_project_event(v_sub.project_id, 'delivery.disabled', v_sub.id, '[]',
      jsonb_build_object('subscription_id', v_sub.id, 'status_code', p_status_code, 'failures_in_row', v_sub.failures_in_row),
      'agent');
  end if;
end $$;

-- A delivery whose subscription is no longer usable is dropped unsent.
create or replace function public.drop_webhook_delivery(p_outbox_id uuid) returns void
language sql volatile security definer set search_path = public, pg_temp as $$
  update public.event_outbox set status = 'dead' where id = p_outbox_id
$$;

revoke all on function public.create_event_subscription_for(uuid, uuid, uuid, uuid, text, text[], timestamptz, bytea),
  public.claim_webhook_deliveries(integer), public.record_webhook_delivery(uuid, integer, text),
  public.drop_webhook_delivery(uuid), public.project_events_to_outbox(),
  public.subscription_is_usable(public.event_subscriptions) from public, anon, authenticated;
grant execute on function public.create_event_subscription_for(uuid, uuid, uuid, uuid, text, text[], timestamptz, bytea),
  public.claim_webhook_deliveries(integer), public.record_webhook_delivery(uuid, integer, text),
  public.drop_webhook_delivery(uuid), public.subscription_is_usable(public.event_subscriptions) to service_role;
revoke all on function public.list_event_subscriptions(uuid), public.set_event_subscription_status(uuid, text) from public, anon;
grant execute on function public.list_event_subscriptions(uuid), public.set_event_subscription_status(uuid, text)
  to authenticated, service_role;
