-- The event outbox's health for the operators' status tab. Figures the outbox does not keep
-- (receipts, suppressions, rate claims) are null, not zero; dispatch_enabled says whether
-- anything is waiting to be sent at all, since each server's own dispatch is a setting.
create or replace function public.admin_outbox_metrics() returns jsonb
language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
  v_attempts bigint;
  v_failed bigint;
begin
  perform public.require_app_operator();
  select count(*), count(*) filter (where a.status_code is null or a.status_code not between 200 and 299)
    into v_attempts, v_failed
    from public.delivery_attempts a where a.attempted_at > now() - interval '24 hours';
  return jsonb_build_object(
    'dispatch_enabled', exists (select 1 from public.event_subscriptions s where s.status = 'active'),
    'pending_count', (select count(*) from public.event_outbox o where o.status = 'pending'),
    'processing_count', 0,
    'oldest_due_lag_seconds', coalesce((select extract(epoch from now() - min(o.next_attempt_at))::bigint
                                          from public.event_outbox o where o.status = 'pending' and o.next_attempt_at <= now()), 0),
    'retry_scheduled', (select count(*) from public.event_outbox o where o.status = 'pending' and o.attempts > 0),
    'failure_rate_24h', case when v_attempts > 0 then round(v_failed::numeric / v_attempts, 4) else 0 end,
    'attempts_24h', v_attempts,
    'failed_24h', v_failed,
    'duplicate_provider_receipts', null,
    'suppressed_24h', null,
    'escalations_fired_24h', (select count(*) from public.escalations e where e.fired_at > now() - interval '24 hours'),
    'rate_claims_current_minute', null,
    'public_security_definer_exposure', public.public_security_definer_exposure());
end $$;

revoke execute on function public.admin_outbox_metrics() from public, anon;
grant execute on function public.admin_outbox_metrics() to authenticated;
