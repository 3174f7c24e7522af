-- Procedures are for signed-in callers and the service role. A procedure that must answer
-- callers who are not signed in is granted to anon by name, next to its definition.
alter default privileges revoke execute on functions from public;
alter default privileges in schema public revoke execute on functions from anon;
alter default privileges grant execute on functions to authenticated, service_role;

-- The same rule for what earlier migrations created.
do $$
declare
  v_function regprocedure;
begin
  for v_function in
    select p.oid::regprocedure from pg_proc p
    join pg_namespace n on n.oid = p.pronamespace
    where n.nspname in ('public', 'auth', 'storage', 'realtime')
      and has_function_privilege('anon', p.oid, 'execute')
  loop
    execute format('revoke execute on function %s from public, anon', v_function);
    execute format('grant execute on function %s to authenticated, service_role', v_function);
  end loop;
end
$$;

-- What anon still needs: the claim readers its row-level security calls, the storage path
-- helpers of its policies, and the private-channel checks (which refuse anon themselves).
grant execute on function auth.jwt(), auth.uid(), auth.role(), auth.email(),
  storage.foldername(text), storage.filename(text), storage.extension(text),
  realtime.topic_allows(text, boolean, text), public.realtime_can_join(text), public.realtime_can_send(text),
  public.realtime_send_events(text)
  to anon;
