-- Live channels follow project membership: when a member is removed, re-roled or set back to
-- invited (or a project changes hands), every server checks that user's joined private
-- channels again at once instead of at its next periodic check.
create or replace function realtime.announce_rights_change() returns trigger
language plpgsql security definer set search_path = pg_catalog as $$
begin
  perform realtime.send_notification('norvane_realtime_rights',
    jsonb_build_object('user', to_jsonb(old) ->> tg_argv[0])::text);
  return null;
end
$$;
revoke execute on function realtime.announce_rights_change() from public;

drop trigger if exists realtime_rights_changed on public.project_members;
create trigger realtime_rights_changed after update of role, status on public.project_members
  for each row when (old.role is distinct from new.role or old.status is distinct from new.status)
  execute function realtime.announce_rights_change('user_id');
drop trigger if exists realtime_rights_removed on public.project_members;
create trigger realtime_rights_removed after delete on public.project_members
  for each row execute function realtime.announce_rights_change('user_id');
drop trigger if exists realtime_owner_changed on public.projects;
create trigger realtime_owner_changed after update of owner_id on public.projects
  for each row when (old.owner_id is distinct from new.owner_id)
  execute function realtime.announce_rights_change('owner_id');

-- Who the caller is in a sheet channel's presence: the role the project gives them and the
-- name others know them by, so a viewer cannot show up as someone's owner.
create or replace function public.realtime_presence_identity(topic text) returns jsonb
language sql stable security definer set search_path = public, pg_temp as $$
  select jsonb_build_object('role', r.role, 'name',
           coalesce(nullif(btrim(u.raw_user_meta_data ->> 'name'), ''),
                    nullif(btrim(u.raw_user_meta_data ->> 'full_name'), ''), left(u.id::text, 8)))
    from (select public.sheet_role(public.collab_topic_uuid(topic)) as role) r
    join auth.users u on u.id = auth.uid()
   where starts_with(topic, 'collab:sheet:') and r.role is not null
$$;
revoke execute on function public.realtime_presence_identity(text) from public, anon;
grant execute on function public.realtime_presence_identity(text) to authenticated, service_role;
