-- The project's event ledger newest first, a page at a time. It runs as the caller, so the
-- ledger's read rule decides what a member sees and an outsider gets nothing.
create or replace function public.query_project_timeline(
  p_project_id uuid,
  p_before_occurred_at timestamptz default null,
  p_before_event_id uuid default null,
  p_limit integer default 20
) returns table (
  event_id uuid, project_id uuid, occurred_at timestamptz, actor_kind text, verb text, evidence_refs jsonb, data jsonb
)
language sql stable security invoker set search_path = public, pg_temp as $$
  select e.event_id, e.project_id, e.occurred_at, e.actor_kind, e.verb, e.evidence_refs, e.data
  from public.project_events e
  where e.project_id = p_project_id
    and (p_before_occurred_at is null
         or (e.occurred_at, e.event_id) < (p_before_occurred_at, coalesce(p_before_event_id, 'ffffffff-ffff-ffff-ffff-ffffffffffff'::uuid)))
  order by e.occurred_at desc, e.event_id desc
  limit least(greatest(coalesce(p_limit, 20), 1), 100);
$$;

revoke all on function public.query_project_timeline(uuid, timestamptz, uuid, integer) from public, anon;
grant execute on function public.query_project_timeline(uuid, timestamptz, uuid, integer) to authenticated;
