-- Agents: outside automations a user lets into chosen projects with personal API tokens. Every
-- row belongs to its creator alone; a token's SHA-256 is kept in a column no client role can
-- read, and the plain token is answered once by create_api_token.

create table if not exists public.agents (
  id uuid primary key default gen_random_uuid(),
  owner_id uuid not null references auth.users (id) on delete cascade,
  name text not null check (char_length(name) between 1 and 100),
  status text not null default 'active' check (status in ('active', 'disabled')),
  kind text not null default 'personal' check (kind in ('personal', 'organization')),
  rate_limit_per_minute integer check (rate_limit_per_minute between 1 and 600),
  expires_at timestamptz,
  created_at timestamptz not null default now()
);
create index if not exists agents_owner on public.agents (owner_id, created_at);

create table if not exists public.agent_project_grants (
  id uuid primary key default gen_random_uuid(),
  owner_id uuid not null references auth.users (id) on delete cascade,
  agent_id uuid not null references public.agents (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  created_at timestamptz not null default now(),
  unique (agent_id, project_id)
);
create index if not exists agent_project_grants_project on public.agent_project_grants (project_id);

create table if not exists public.api_tokens (
  id uuid primary key default gen_random_uuid(),
  owner_id uuid not null references auth.users (id) on delete cascade,
  agent_id uuid not null references public.agents (id) on delete cascade,
  name text not null check (char_length(name) between 1 and 100),
  token_hash bytea not null unique,
  scopes text[] not null,
  expires_at timestamptz not null,
  revoked_at timestamptz,
  last_used_at timestamptz,
  created_at timestamptz not null default now()
);
create index if not exists api_tokens_owner on public.api_tokens (owner_id, created_at);
create index if not exists api_tokens_agent on public.api_tokens (agent_id);

-- The scopes a token may carry, in their display order.
create or replace function public.api_token_scopes() returns text[]
language sql immutable as $$
  select array['project:read', 'project:write', 'project:create', 'sheet:read', 'sheet:write', 'markup:read',
    'markup:write', 'markup:approve', 'markup:delete', 'share:read', 'share:write', 'member:read', 'member:write',
    'memory:read', 'changes:read', 'impacts:read', 'actions:read', 'decisions:read', 'rfi:draft', 'notify:draft',
    'impacts:draft', 'chat:draft', 'chat:read', 'chat:write', 'notification:read', 'notification:write',
    'external:write', 'inspection:read', 'inspection:write', 'issue:read', 'issue:write', 'issue:delete',
    'rfi:read', 'rfi:write', 'rfi:delete', 'submittal:read', 'submittal:write', 'submittal:approve',
    'submittal:delete', 'change_order:read', 'change_order:write', 'change_order:approve', 'change_order:delete',
    'rfq:read', 'rfq:write', 'rfq:approve', 'rfq:delete', 'meeting:read', 'meeting:write', 'meeting:delete',
    'daily_log:read', 'daily_log:write', 'daily_log:delete', 'report:read', 'report:write', 'report:delete',
    'document:read']
$$;

create or replace function public.agents_before_write() returns trigger
language plpgsql set search_path = public, pg_temp as $$
begin
  if tg_op = 'INSERT' then
    new.id := gen_random_uuid();
    new.owner_id := coalesce(auth.uid(), new.owner_id);
    new.name := btrim(new.name);
    new.created_at := now();
  else
    new.id := old.id;
    new.owner_id := old.owner_id;
    new.created_at := old.created_at;
  end if;
  return new;
end $$;

create or replace function public.agent_project_grants_before_insert() returns trigger
language plpgsql set search_path = public, pg_temp as $$
begin
  new.id := gen_random_uuid();
  new.owner_id := coalesce(auth.uid(), new.owner_id);
  new.created_at := now();
  return new;
end $$;

drop trigger if exists agents_before_write on public.agents;
create trigger agents_before_write before insert or update on public.agents
  for each row execute function public.agents_before_write();
drop trigger if exists agent_project_grants_before_insert on public.agent_project_grants;
create trigger agent_project_grants_before_insert before insert on public.agent_project_grants
  for each row execute function public.agent_project_grants_before_insert();

alter table public.agents enable row level security;
alter table public.agent_project_grants enable row level security;
alter table public.api_tokens enable row level security;

drop policy if exists agents_own on public.agents;
create policy agents_own on public.agents for all to authenticated
  using (owner_id = auth.uid()) with check (owner_id = auth.uid());

-- A grant names one of my agents and a project I hold a role in.
drop policy if exists agent_project_grants_read on public.agent_project_grants;
create policy agent_project_grants_read on public.agent_project_grants for select to authenticated
  using (owner_id = auth.uid());
drop policy if exists agent_project_grants_insert on public.agent_project_grants;
create policy agent_project_grants_insert on public.agent_project_grants for insert to authenticated
  with check (owner_id = auth.uid()
              and exists (select 1 from public.agents a where a.id = agent_id and a.owner_id = auth.uid())
              and public.project_role(project_id) is not null);
drop policy if exists agent_project_grants_delete on public.agent_project_grants;
create policy agent_project_grants_delete on public.agent_project_grants for delete to authenticated
  using (owner_id = auth.uid());

drop policy if exists api_tokens_read on public.api_tokens;
create policy api_tokens_read on public.api_tokens for select to authenticated
  using (owner_id = auth.uid());

-- Issues a token for one of my active agents; the plain token is answered here only.
create or replace function public.create_api_token(
  p_name text, p_agent_id uuid, p_scopes text[], p_ttl_hours integer default 720
) returns jsonb
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_token text := 'nvt_' || public.new_invitation_token();
  v_row public.api_tokens;
begin
  if auth.uid() is null then
    raise exception 'sign in first' using errcode = '42501';
  end if;
  if not exists (select 1 from public.agents a
                  where a.id = p_agent_id and a.owner_id = auth.uid() and a.status = 'active'
                    and (a.expires_at is null or a.expires_at > now())) then
    raise exception 'agent not found' using errcode = 'P0002';
  end if;
  if char_length(btrim(coalesce(p_name, ''))) not between 1 and 100 then
    raise exception 'a token name has 1 to 100 characters' using errcode = '22023';
  end if;
  if coalesce(cardinality(p_scopes), 0) = 0 or not (p_scopes <@ public.api_token_scopes())
     or array_position(p_scopes, null) is not null then
    raise exception 'unknown or empty scopes' using errcode = '22023';
  end if;
  if p_ttl_hours is null or p_ttl_hours not in (720, 2160) then
    raise exception 'a token lives 720 or 2160 hours' using errcode = '22023';
  end if;
  insert into public.api_tokens (owner_id, agent_id, name, token_hash, scopes, expires_at)
  values (auth.uid(), p_agent_id, btrim(p_name), sha256(convert_to(v_token, 'UTF8')),
          (select array_agg(distinct s order by s) from unnest(p_scopes) s),
          now() + make_interval(hours => p_ttl_hours))
  returning * into v_row;
  return jsonb_build_object('id', v_row.id, 'name', v_row.name, 'scopes', v_row.scopes,
                            'expires_at', v_row.expires_at, 'agent_id', v_row.agent_id, 'token', v_token);
end $$;

-- True when one of my tokens was revoked now or before.
create or replace function public.revoke_api_token(p_id uuid) returns boolean
language plpgsql volatile security definer set search_path = public, pg_temp as $$
begin
  update public.api_tokens t set revoked_at = coalesce(t.revoked_at, now())
   where t.id = p_id and t.owner_id = auth.uid();
  return found;
end $$;

revoke all on public.agents, public.agent_project_grants, public.api_tokens from public, anon, authenticated;
grant select, delete on public.agents, public.agent_project_grants to authenticated;
grant insert (name) on public.agents to authenticated;
grant update (status) on public.agents to authenticated;
grant insert (agent_id, project_id) on public.agent_project_grants to authenticated;
grant select (id, name, scopes, expires_at, revoked_at, last_used_at, agent_id, created_at)
  on public.api_tokens to authenticated;
grant all on public.agents, public.agent_project_grants, public.api_tokens to service_role;
revoke execute on function public.create_api_token(text, uuid, text[], integer), public.revoke_api_token(uuid)
  from public, anon;
grant execute on function public.create_api_token(text, uuid, text[], integer), public.revoke_api_token(uuid)
  to authenticated;
