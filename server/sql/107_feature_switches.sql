-- Switches for optional project modules. An organisation's projects follow the
-- organisation's switch, a member's personal projects follow that member's own switch.
-- A row means "on". Clients never touch the tables: operators' procedures and the
-- service role write them, and project_has_feature answers per project.

create table if not exists public.org_features (
  org_id uuid not null references public.orgs (id) on delete cascade,
  feature text not null check (feature ~ '^[a-z_]{1,40}$'),
  enabled_at timestamptz not null default now(),
  primary key (org_id, feature)
);

create table if not exists public.user_features (
  user_id uuid not null references auth.users (id) on delete cascade,
  feature text not null check (feature ~ '^[a-z_]{1,40}$'),
  enabled_at timestamptz not null default now(),
  primary key (user_id, feature)
);

alter table public.org_features enable row level security;
alter table public.user_features enable row level security;
revoke all on public.org_features, public.user_features from public, anon, authenticated;
grant all on public.org_features, public.user_features to service_role;

-- False for anyone without a role in the project, so it tells strangers nothing.
create or replace function public.project_has_feature(p_project uuid, p_feature text) returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select coalesce((
    select case
      when p.org_id is not null then exists (
        select 1 from public.org_features f where f.org_id = p.org_id and f.feature = p_feature)
      else exists (
        select 1 from public.user_features f where f.user_id = p.owner_id and f.feature = p_feature)
    end
    from public.projects p
    where p.id = p_project and public.project_role(p_project) is not null
  ), false)
$$;

revoke execute on function public.project_has_feature(uuid, text) from public, anon;
grant execute on function public.project_has_feature(uuid, text) to authenticated, service_role;
