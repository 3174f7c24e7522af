-- The bell: notifications the server writes for the people a change concerns. Clients read
-- their own rows and mark them read; nothing else of a row is theirs to change.

create table if not exists public.notifications (
  id uuid primary key default gen_random_uuid(),
  user_id uuid not null references auth.users (id) on delete cascade,
  kind text not null,
  project_id uuid references public.projects (id) on delete cascade,
  actor uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now(),
  read_at timestamptz,
  -- Targets keep their ids after the record goes, so the bell can say it is missing.
  plan_sheet_id uuid,
  sheet_id uuid,
  issue_id uuid,
  rfi_id uuid,
  submittal_id uuid,
  channel_id uuid,
  message_id uuid,
  plan_recipient_id uuid,
  plan_subject text,
  plan_body text,
  -- One row per user and event, however often a producer fires for it.
  dedupe_key text not null,
  unique (user_id, dedupe_key)
);
create index if not exists notifications_user_created on public.notifications (user_id, created_at desc);
create index if not exists notifications_user_unread on public.notifications (user_id) where read_at is null;

alter table public.notifications enable row level security;
drop policy if exists notifications_own on public.notifications;
create policy notifications_own on public.notifications for select to authenticated
  using (user_id = auth.uid());
revoke all on public.notifications from public, anon, authenticated;
grant select on public.notifications to authenticated;
grant all on public.notifications to service_role;
select realtime.enable_capture('public.notifications', array['id', 'user_id']);

-- Writes one notification per recipient: never to the one who acted, never to someone who
-- is not an active member of the project, never twice for one dedupe key.
create or replace function public.notify(
  p_users uuid[], p_kind text, p_project uuid, p_dedupe_key text, p_targets jsonb default '{}',
  p_actor uuid default auth.uid()
) returns integer
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_count integer;
begin
  insert into public.notifications (
    user_id, kind, project_id, actor, dedupe_key, plan_sheet_id, sheet_id, issue_id, rfi_id, submittal_id,
    channel_id, message_id, plan_recipient_id, plan_subject, plan_body)
  select u, p_kind, p_project, p_actor, p_dedupe_key,
         (p_targets ->> 'plan_sheet_id')::uuid, (p_targets ->> 'sheet_id')::uuid, (p_targets ->> 'issue_id')::uuid,
         (p_targets ->> 'rfi_id')::uuid, (p_targets ->> 'submittal_id')::uuid, (p_targets ->> 'channel_id')::uuid,
         (p_targets ->> 'message_id')::uuid, (p_targets ->> 'plan_recipient_id')::uuid,
         p_targets ->> 'plan_subject', p_targets ->> 'plan_body'
    from (select distinct unnest(p_users) as u) r
   where u is not null
     and u is distinct from p_actor
     and public.is_active_project_member(p_project, u)
  on conflict (user_id, dedupe_key) do nothing;
  get diagnostics v_count = row_count;
  return v_count;
end $$;

-- Marks the caller's own unread rows read; answers how many changed.
create or replace function public.mark_notifications_read(p_ids uuid[]) returns integer
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_count integer;
begin
  if auth.uid() is null then
    raise exception 'sign in to mark notifications read' using errcode = '42501';
  end if;
  with marked as (
    update public.notifications n set read_at = now()
     where n.id = any (coalesce(p_ids, '{}')) and n.user_id = auth.uid() and n.read_at is null
    returning n.id
  ), delivered as (
    -- A plan notice that was read has reached its recipient.
    update public.notification_deliveries d set status = 'delivered', delivered_at = coalesce(d.delivered_at, now())
     where d.notification_id in (select id from marked) and d.status <> 'delivered'
  )
  select count(*) into v_count from marked;
  return v_count;
end $$;

-- The people a workflow record concerns: its creator, its assignee or ball holder, its
-- reviewers (submittals) and its watchers.
create or replace function public.record_audience(p_family text, p_id uuid) returns uuid[]
language sql stable security definer set search_path = public, pg_temp as $$
  select coalesce(array_agg(distinct u) filter (where u is not null), '{}') from (
    select i.created_by as u from public.issues i where p_family = 'issue' and i.id = p_id
    union all select i.assignee from public.issues i where p_family = 'issue' and i.id = p_id
    union all select w.user_id from public.issue_watchers w where p_family = 'issue' and w.issue_id = p_id
    union all select r.created_by from public.rfis r where p_family = 'rfi' and r.id = p_id
    union all select r.ball_in_court from public.rfis r where p_family = 'rfi' and r.id = p_id
    union all select w.user_id from public.rfi_watchers w where p_family = 'rfi' and w.rfi_id = p_id
    union all select s.created_by from public.submittal_items s where p_family = 'submittal' and s.id = p_id
    union all select s.ball_in_court from public.submittal_items s where p_family = 'submittal' and s.id = p_id
    union all select v.reviewer from public.submittal_reviews v where p_family = 'submittal' and v.item_id = p_id
    union all select w.user_id from public.submittal_watchers w where p_family = 'submittal' and w.item_id = p_id
  ) a
$$;

-- Activity kinds that reach the bell, as the bell's kind. A failed re-inspection is a status
-- change; creation and due-date edits are not news (due reminders come from their own job).
-- An answer or review without an actor came through a guest link.
create or replace function public.activity_notification_kind(p_kind text, p_actor uuid) returns text
language sql immutable set search_path = public, pg_temp as $$
  select case
    when p_actor is null and p_kind in ('answered', 'review') then 'external'
    when p_kind = 'recheckFail' then 'status'
    when p_kind in ('status', 'assignee', 'reopened', 'ball', 'answered', 'reviewer', 'review', 'disposition',
                    'revised', 'voided') then p_kind
  end
$$;

create or replace function public.activity_notify() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  v_family text := tg_argv[0];
  v_record uuid := case v_family when 'issue' then (to_jsonb(new) ->> 'issue_id')::uuid
                                 when 'rfi' then (to_jsonb(new) ->> 'rfi_id')::uuid
                                 else (to_jsonb(new) ->> 'item_id')::uuid end;
  v_kind text := public.activity_notification_kind(new.kind, new.actor);
begin
  if v_kind is not null then
    perform public.notify(public.record_audience(v_family, v_record), v_kind, new.project_id,
                          tg_table_name || ':' || new.id, jsonb_build_object(v_family || '_id', v_record), new.actor);
  end if;
  return null;
end $$;

drop trigger if exists issue_activity_notify on public.issue_activity;
create trigger issue_activity_notify after insert on public.issue_activity
  for each row execute function public.activity_notify('issue');
drop trigger if exists rfi_activity_notify on public.rfi_activity;
create trigger rfi_activity_notify after insert on public.rfi_activity
  for each row execute function public.activity_notify('rfi');
drop trigger if exists submittal_activity_notify on public.submittal_activity;
create trigger submittal_activity_notify after insert on public.submittal_activity
  for each row execute function public.activity_notify('submittal');

-- A guest's corrective-action report is a comment whose author the guest-link procedure
-- clears after inserting it.
create or replace function public.issue_guest_comment_notify() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  if new.author is null and (tg_op = 'INSERT' or old.author is not null) then
    perform public.notify(public.record_audience('issue', new.issue_id), 'external', new.project_id,
                          'issue_comments:' || new.id, jsonb_build_object('issue_id', new.issue_id), null);
  end if;
  return null;
end $$;
drop trigger if exists issue_guest_comment_notify on public.issue_comments;
create trigger issue_guest_comment_notify after insert or update of author on public.issue_comments
  for each row execute function public.issue_guest_comment_notify();

-- The user ids a body mentions as "@[name](uuid)".
create or replace function public.mentioned_ids(p_body text) returns uuid[]
language sql immutable set search_path = public, pg_temp as $$
  select coalesce(array_agg(distinct lower(m[1])::uuid), '{}')
    from regexp_matches(coalesce(p_body, ''),
                        '@\[[^\]\r\n]*\]\(([0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12})\)',
                        'g') m
$$;

-- Mentions in record comments reach the members named; the project's members all read records.
create or replace function public.comment_mention_notify() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  v_family text := tg_argv[0];
  v_column text := tg_argv[1];
  v_record uuid := (to_jsonb(new) ->> v_column)::uuid;
begin
  if new.author is not null then
    perform public.notify(public.mentioned_users(new.project_id, new.body), 'mention', new.project_id,
                          tg_table_name || ':' || new.id, jsonb_build_object(v_family || '_id', v_record), new.author);
  end if;
  return null;
end $$;

-- Who a body mentions in a project. Member groups, once they exist, widen this.
create or replace function public.mentioned_users(p_project uuid, p_body text) returns uuid[]
language sql stable security definer set search_path = public, pg_temp as $$
  select public.mentioned_ids(p_body)
$$;

drop trigger if exists issue_comments_mention_notify on public.issue_comments;
create trigger issue_comments_mention_notify after insert on public.issue_comments
  for each row execute function public.comment_mention_notify('issue', 'issue_id');
drop trigger if exists rfi_comments_mention_notify on public.rfi_comments;
create trigger rfi_comments_mention_notify after insert on public.rfi_comments
  for each row execute function public.comment_mention_notify('rfi', 'rfi_id');
drop trigger if exists submittal_comments_mention_notify on public.submittal_comments;
create trigger submittal_comments_mention_notify after insert on public.submittal_comments
  for each row execute function public.comment_mention_notify('submittal', 'item_id');

-- A drawing published past its first version tells the project's active members.
create or replace function public.sheet_version_notify() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  v_members uuid[];
begin
  if new.is_current and not old.is_current and new.version_no > 1 then
    select array_agg(m.user_id) || (select p.owner_id from public.projects p where p.id = new.project_id)
      into v_members
      from public.project_members m where m.project_id = new.project_id and m.status = 'active';
    perform public.notify(v_members, 'sheet_version', new.project_id, 'sheet_version:' || new.id,
                          jsonb_build_object('sheet_id', new.id));
  end if;
  return null;
end $$;
drop trigger if exists sheets_version_notify on public.sheets;
create trigger sheets_version_notify after update of is_current on public.sheets
  for each row execute function public.sheet_version_notify();

-- Due reminders: open records due today or tomorrow in the given zone, once per record and
-- due date. Every server runs the hourly job; the advisory lock lets one of them do it.
create or replace function public.notify_due_records(p_zone text default 'Asia/Seoul') returns integer
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_today date := (now() at time zone p_zone)::date;
  v_count integer := 0;
  r record;
begin
  if not pg_try_advisory_xact_lock(hashtextextended('notify_due_records:' || date_trunc('hour', now())::text, 0)) then
    return 0;
  end if;
  for r in
    select 'issue' as family, i.id, i.project_id, i.due_date from public.issues i
     where i.due_date between v_today and v_today + 1 and i.status <> 'closed'
    union all
    select 'rfi', f.id, f.project_id, f.due_date from public.rfis f
     where f.due_date between v_today and v_today + 1 and f.status not in ('answered', 'closed', 'void', 'draft')
    union all
    select 'submittal', s.id, s.project_id, s.due_date from public.submittal_items s
     where s.due_date between v_today and v_today + 1
       and s.status not in ('approved', 'rejected', 'closed', 'void', 'draft')
  loop
    v_count := v_count + public.notify(public.record_audience(r.family, r.id), 'due', r.project_id,
                                       'due:' || r.family || ':' || r.id || ':' || r.due_date,
                                       jsonb_build_object(r.family || '_id', r.id), null);
  end loop;
  return v_count;
end $$;

revoke execute on function public.notify(uuid[], text, uuid, text, jsonb, uuid),
  public.record_audience(text, uuid), public.activity_notify(), public.issue_guest_comment_notify(),
  public.comment_mention_notify(), public.mentioned_users(uuid, text), public.sheet_version_notify(),
  public.notify_due_records(text)
  from public, anon, authenticated;
grant execute on function public.notify_due_records(text) to service_role;
revoke execute on function public.mark_notifications_read(uuid[]) from public, anon;
grant execute on function public.mark_notifications_read(uuid[]) to authenticated, service_role;
