-- The service's operators. Rights come only from this table, which clients never touch:
-- nobody is an operator until the service role (or the server's grant command) adds them.

create table if not exists public.app_admins (
  user_id uuid primary key references auth.users (id) on delete cascade,
  granted_at timestamptz not null default now()
);

alter table public.app_admins enable row level security;
revoke all on public.app_admins from public, anon, authenticated;
grant all on public.app_admins to service_role;

create or replace function public.am_i_app_admin() returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select exists (select 1 from public.app_admins a where a.user_id = auth.uid())
$$;

revoke execute on function public.am_i_app_admin() from public, anon;
grant execute on function public.am_i_app_admin() to authenticated, service_role;
