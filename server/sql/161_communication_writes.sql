-- Naming an assignee in the create form is an assignment; a message may be only a drawing
-- location; meetings, their readers and their tasks accept the author columns a client sends,
-- which the server fills from the caller.

-- The assignee of a new issue hears of it as after a reassignment; the rest of the audience
-- still takes creation as no news.
create or replace function public.activity_notify() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  v_family text := tg_argv[0];
  v_record uuid := case v_family when 'issue' then (to_jsonb(new) ->> 'issue_id')::uuid
                                 when 'rfi' then (to_jsonb(new) ->> 'rfi_id')::uuid
                                 else (to_jsonb(new) ->> 'item_id')::uuid end;
  v_kind text := public.activity_notification_kind(new.kind, new.actor);
begin
  if v_family = 'issue' and new.kind = 'created' then
    perform public.notify(array(select i.assignee from public.issues i where i.id = v_record), 'assignee',
                          new.project_id, tg_table_name || ':' || new.id, jsonb_build_object('issue_id', v_record),
                          new.actor);
  elsif v_kind is not null then
    perform public.notify(public.record_audience(v_family, v_record), v_kind, new.project_id,
                          tg_table_name || ':' || new.id, jsonb_build_object(v_family || '_id', v_record), new.actor);
  end if;
  return null;
end $$;

-- A message says something or points somewhere. The location lands in the same transaction
-- as its message, so the check waits for the commit.
alter table public.messages drop constraint if exists messages_body_check;
alter table public.messages drop constraint if exists messages_body_length;
alter table public.messages add constraint messages_body_length check (char_length(body) <= 8000);

create or replace function public.messages_need_body_or_location() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  if new.body = '' and not exists (select 1 from public.message_drawing_refs r where r.message_id = new.id) then
    raise exception 'a message needs a text or a drawing location' using errcode = '23514';
  end if;
  return null;
end $$;
drop trigger if exists messages_need_body_or_location on public.messages;
create constraint trigger messages_need_body_or_location after insert on public.messages
  deferrable initially deferred
  for each row execute function public.messages_need_body_or_location();
revoke execute on function public.messages_need_body_or_location() from public, anon, authenticated;

-- The before-insert triggers set these from the caller whatever the client sent.
grant insert (created_by) on public.meetings to authenticated;
grant insert (added_by) on public.meeting_access to authenticated;
grant insert (created_by) on public.meeting_tasks to authenticated;
