-- Organisation agents: automations that call only from allowed address ranges, at most so
-- many times a minute, until their expiry. Every API-token call leaves a row in the agent's
-- activity ledger.

alter table public.agents add column if not exists ip_allowlist cidr[];
grant select (ip_allowlist) on public.agents to authenticated;

create table if not exists public.agent_activity (
  id uuid primary key default gen_random_uuid(),
  owner_id uuid not null references auth.users (id) on delete cascade,
  agent_id uuid not null references public.agents (id) on delete cascade,
  token_id uuid references public.api_tokens (id) on delete set null,
  action text not null,
  status text not null,
  cost_micro_units bigint not null default 0,
  pending_approvals integer not null default 0,
  project_id uuid references public.projects (id) on delete set null,
  occurred_at timestamptz not null default now()
);
create index if not exists agent_activity_owner on public.agent_activity (owner_id, occurred_at desc);
alter table public.agent_activity enable row level security;
revoke all on public.agent_activity from public, anon, authenticated;
grant all on public.agent_activity to service_role;

-- The agent belongs to its creator; no organisation is named, so none can be borrowed.
create or replace function public.create_organization_agent(
  p_name text, p_ip_allowlist text[], p_rate_limit_per_minute integer, p_expires_at timestamptz
) returns text
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_ranges cidr[];
  v_id uuid;
begin
  if auth.uid() is null then
    raise exception 'sign in first' using errcode = '42501';
  end if;
  if char_length(btrim(coalesce(p_name, ''))) not between 1 and 100 then
    raise exception 'an agent name has 1 to 100 characters' using errcode = '22023';
  end if;
  begin
    select array_agg(r order by first_seen) into v_ranges
      from (select btrim(t)::cidr as r, min(n) as first_seen
              from unnest(p_ip_allowlist) with ordinality as u(t, n)
             where btrim(coalesce(t, '')) <> '' group by 1) ranges;
  exception when invalid_text_representation or invalid_binary_representation then
    raise exception 'an allowed range is not a CIDR' using errcode = '22023';
  end;
  if coalesce(cardinality(v_ranges), 0) not between 1 and 32 then
    raise exception 'an organisation agent has 1 to 32 allowed ranges' using errcode = '22023';
  end if;
  if p_rate_limit_per_minute is null or p_rate_limit_per_minute not between 1 and 600 then
    raise exception 'calls per minute are 1 to 600' using errcode = '22023';
  end if;
  if p_expires_at is null or p_expires_at <= now() or p_expires_at > now() + interval '1 year' then
    raise exception 'an organisation agent expires within a year' using errcode = '22023';
  end if;
  insert into public.agents (owner_id, name, kind, rate_limit_per_minute, expires_at, ip_allowlist)
  values (auth.uid(), btrim(p_name), 'organization', p_rate_limit_per_minute, p_expires_at, v_ranges)
  returning id into v_id;
  return v_id::text;
end $$;

create or replace function public.list_agent_activity(p_limit integer default 200)
returns table (activity_id uuid, agent_name text, agent_kind text, action text, status text, cost_micro_units bigint,
               pending_approvals integer, occurred_at timestamptz, project_id uuid)
language sql stable security definer set search_path = public, pg_temp as $$
  select v.id, a.name, a.kind, v.action, v.status, v.cost_micro_units, v.pending_approvals, v.occurred_at, v.project_id
    from public.agent_activity v join public.agents a on a.id = v.agent_id
   where v.owner_id = auth.uid()
   order by v.occurred_at desc, v.id
   limit greatest(1, least(coalesce(p_limit, 200), 1000))
$$;

revoke all on function public.create_organization_agent(text, text[], integer, timestamptz),
  public.list_agent_activity(integer) from public, anon;
grant execute on function public.create_organization_agent(text, text[], integer, timestamptz),
  public.list_agent_activity(integer) to authenticated, service_role;
