-- error_logs becomes one row per fingerprint (a cluster with its count and first and last
-- sighting), which operators read. The ingest's per-session and per-address limits count
-- batches in a table of their own, which keeps the addresses' keyed hashes away from readers.

create table if not exists public.error_ingest_events (
  id bigserial primary key,
  created_at timestamptz not null default now(),
  session_id text not null,
  address_hash text not null,
  events integer not null check (events between 1 and 10)
);
create index if not exists error_ingest_events_session on public.error_ingest_events (session_id, created_at);
create index if not exists error_ingest_events_address on public.error_ingest_events (address_hash, created_at);
alter table public.error_ingest_events enable row level security;
revoke all on public.error_ingest_events from public, anon, authenticated;
grant all on public.error_ingest_events to service_role;

insert into public.error_ingest_events (created_at, session_id, address_hash, events)
select created_at, session_id, address_hash, 1 from public.error_logs where created_at > now() - interval '1 hour';

alter table public.error_logs add column if not exists count integer not null default 1;
alter table public.error_logs add column if not exists last_seen timestamptz;

with clusters as (
  select fingerprint, max(id) as keep, count(*)::integer as n, min(created_at) as first_at, max(created_at) as last_at
    from public.error_logs group by fingerprint
)
update public.error_logs e set count = c.n, created_at = c.first_at, last_seen = c.last_at
  from clusters c where e.id = c.keep;
delete from public.error_logs e
 using (select fingerprint, max(id) as keep from public.error_logs group by fingerprint) c
 where e.fingerprint = c.fingerprint and e.id <> c.keep;

alter table public.error_logs rename column created_at to first_seen;
update public.error_logs set last_seen = first_seen where last_seen is null;
alter table public.error_logs alter column last_seen set not null, alter column last_seen set default now();
drop index if exists public.error_logs_session;
drop index if exists public.error_logs_address;
drop index if exists public.error_logs_fingerprint;
alter table public.error_logs drop column if exists session_id, drop column if exists address_hash,
  drop column if exists user_agent;
create unique index if not exists error_logs_cluster on public.error_logs (fingerprint);
create index if not exists error_logs_last_seen on public.error_logs (last_seen desc);

grant select on public.error_logs to authenticated;
drop policy if exists error_logs_operators on public.error_logs;
create policy error_logs_operators on public.error_logs for select to authenticated using (public.am_i_app_admin());
grant all on public.error_logs to service_role;
