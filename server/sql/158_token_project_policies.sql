-- A call made with an API token sees and changes rows of its agent's granted projects alone, on
-- every table a token can reach, whatever the table's own policies compare with auth.uid()
-- (a notification's recipient, a reaction's author, a watcher). Sessions are not affected.

-- The projects granted to the calling token's agent, or null when the caller holds no token.
create or replace function public.token_granted_projects() returns uuid[]
language sql stable security definer set search_path = public, pg_temp as $$
  select case when coalesce(auth.jwt() ->> 'agent_id', '') = '' then null
    else coalesce((select array_agg(g.project_id) from public.agent_project_grants g
                    where g.agent_id::text = auth.jwt() ->> 'agent_id' and g.owner_id = auth.uid()), '{}')
  end
$$;
revoke execute on function public.token_granted_projects() from public, anon;
grant execute on function public.token_granted_projects() to authenticated, service_role;

-- A restrictive policy, so it holds beside every permissive one; the sub-selects run once per
-- statement, not per row.
create or replace function public.narrow_to_token_projects(p_table regclass) returns void
language plpgsql set search_path = public, pg_temp as $$
declare
  v_rule constant text := '(select public.token_granted_projects()) is null'
    || ' or project_id = any ((select public.token_granted_projects())::uuid[])';
begin
  execute format('drop policy if exists token_granted_projects on %s', p_table);
  execute format('create policy token_granted_projects on %s as restrictive for all to authenticated using (%s) with check (%s)',
                 p_table, v_rule, v_rule);
end $$;
revoke execute on function public.narrow_to_token_projects(regclass) from public, anon, authenticated;

select public.narrow_to_token_projects(('public.' || m.target)::regclass)
  from (select distinct target from public.api_token_scope_map where verb <> 'execute') m
 where exists (select 1 from pg_attribute a
                where a.attrelid = ('public.' || m.target)::regclass and a.attname = 'project_id' and not a.attisdropped);

create or replace function public.mark_notifications_read(p_ids uuid[]) returns integer
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  v_count integer;
begin
  if auth.uid() is null then
    raise exception 'sign in to mark notifications read' using errcode = '42501';
  end if;
  with marked as (
    update public.notifications n set read_at = now()
     where n.id = any (coalesce(p_ids, '{}')) and n.user_id = auth.uid() and n.read_at is null
       and public.token_allows_project(n.project_id)
    returning n.id
  ), delivered as (
    -- A plan notice that was read has reached its recipient.
    update public.notification_deliveries d set status = 'delivered', delivered_at = coalesce(d.delivered_at, now())
     where d.notification_id in (select id from marked) and d.status <> 'delivered'
  )
  select count(*) into v_count from marked;
  return v_count;
end $$;
