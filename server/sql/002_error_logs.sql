-- Errors reported by pages through the "error-ingest" function. Written by the server only;
-- addresses are kept as keyed hashes, enough for rate limits and grouping.
create table if not exists public.error_logs (
  id bigserial primary key,
  created_at timestamptz not null default now(),
  user_id uuid references auth.users (id) on delete set null,
  session_id text not null,
  bundle_hash text not null,
  fingerprint text not null,
  level text not null,
  message text not null,
  stack text,
  url text,
  route text,
  address_hash text not null,
  user_agent text
);
create index if not exists error_logs_session on public.error_logs (session_id, created_at);
create index if not exists error_logs_address on public.error_logs (address_hash, created_at);
create index if not exists error_logs_fingerprint on public.error_logs (fingerprint);
alter table public.error_logs enable row level security;
revoke all on public.error_logs from anon, authenticated;
