-- Helpers of later areas, reviewed like those of 070: a status answered only about requests in
-- projects the caller may view (policies ask it, so it stays executable), and the change
-- reviewers' check kept for the procedures that call it.
create or replace function public.rfq_status_of(p_rfq uuid) returns text
language sql stable security definer set search_path = public, pg_temp as $$
  select r.status from public.rfqs r where r.id = p_rfq and public.caller_may_view(r.project_id)
$$;

revoke execute on function public.can_review_changes(uuid) from public, anon, authenticated;
grant execute on function public.can_review_changes(uuid) to service_role;
