-- Submittals (제출물): document packages reviewed by members (and guests through links),
-- compiled into a final disposition and resubmitted under a higher revision. Reviews belong
-- to the round (revision) they were given in; a resubmission keeps the old rounds' reviews.

create table if not exists public.submittal_items (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects (id) on delete cascade,
  number integer not null,
  title text not null check (btrim(title) <> ''),
  submittal_type text not null default 'other'
    check (submittal_type in ('shopDrawing', 'productData', 'sample', 'closeout', 'other')),
  spec_section text,
  discipline text,
  status text not null default 'open'
    check (status in ('draft', 'open', 'inReview', 'revise', 'approved', 'rejected', 'closed', 'void')),
  ball_in_court uuid references auth.users (id) on delete set null,
  final_disposition text check (final_disposition in ('approved', 'approvedAsNoted', 'reviseResubmit', 'rejected')),
  revision integer not null default 0 check (revision >= 0),
  due_date date,
  created_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  chain_id uuid references public.sheets (id) on delete set null,
  sheet_id uuid references public.sheets (id) on delete set null,
  page_index integer check (page_index >= 0),
  pin_x double precision,
  pin_y double precision,
  unique (project_id, number)
);
create index if not exists submittal_items_project_number on public.submittal_items (project_id, number);
create index if not exists submittal_items_ball on public.submittal_items (ball_in_court);
create index if not exists submittal_items_chain on public.submittal_items (chain_id);

create table if not exists public.submittal_reviews (
  id uuid primary key default gen_random_uuid(),
  item_id uuid not null references public.submittal_items (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  -- Null for an opinion received through a guest link, with the link's e-mail beside it.
  reviewer uuid references auth.users (id) on delete cascade,
  ext_email text,
  sequence_order integer not null default 0,
  response text not null default 'pending'
    check (response in ('pending', 'approved', 'approvedAsNoted', 'reviseResubmit', 'rejected')),
  comment text,
  responded_at timestamptz,
  round integer not null default 0,
  created_at timestamptz not null default clock_timestamp()
);
create index if not exists submittal_reviews_item on public.submittal_reviews (item_id, round, sequence_order);
create unique index if not exists submittal_reviews_once on public.submittal_reviews (item_id, round, reviewer)
  where reviewer is not null;

create table if not exists public.submittal_attachments (
  id uuid primary key default gen_random_uuid(),
  item_id uuid not null references public.submittal_items (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  storage_path text not null,
  caption text not null default '',
  version integer not null default 1 check (version >= 1),
  kind text not null default 'other',
  uploaded_by uuid references auth.users (id) on delete set null,
  ext_email text,
  created_at timestamptz not null default now()
);
create index if not exists submittal_attachments_item on public.submittal_attachments (item_id, created_at);

create table if not exists public.submittal_comments (
  id uuid primary key default gen_random_uuid(),
  item_id uuid not null references public.submittal_items (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  author uuid references auth.users (id) on delete set null,
  body text not null check (btrim(body) <> ''),
  created_at timestamptz not null default now()
);
create index if not exists submittal_comments_item on public.submittal_comments (item_id, created_at);

create table if not exists public.submittal_activity (
  id uuid primary key default gen_random_uuid(),
  item_id uuid not null references public.submittal_items (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  kind text not null,
  from_val text,
  to_val text,
  actor uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default clock_timestamp()
);
create index if not exists submittal_activity_item on public.submittal_activity (item_id, created_at);

create table if not exists public.submittal_watchers (
  item_id uuid not null references public.submittal_items (id) on delete cascade,
  user_id uuid not null references auth.users (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  added_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now(),
  primary key (item_id, user_id)
);

create or replace function public.log_submittal_activity(
  p_item public.submittal_items, p_kind text, p_from text, p_to text, p_actor uuid default auth.uid()
) returns void
language sql volatile security definer set search_path = public, pg_temp as $$
  insert into public.submittal_activity (item_id, project_id, kind, from_val, to_val, actor)
  values (p_item.id, p_item.project_id, p_kind, p_from, p_to, p_actor)
$$;

drop trigger if exists submittal_items_before_update on public.submittal_items;
create trigger submittal_items_before_update before update on public.submittal_items
  for each row execute function public.workflow_record_before_update();
drop trigger if exists submittal_items_after_update on public.submittal_items;
create trigger submittal_items_after_update after update on public.submittal_items
  for each row execute function public.workflow_record_after_update();

drop trigger if exists submittal_comments_before_insert on public.submittal_comments;
create trigger submittal_comments_before_insert before insert on public.submittal_comments
  for each row execute function public.workflow_child_before_insert('submittal', 'item_id', 'comment');
drop trigger if exists submittal_watchers_before_insert on public.submittal_watchers;
create trigger submittal_watchers_before_insert before insert on public.submittal_watchers
  for each row execute function public.workflow_child_before_insert('submittal', 'item_id', 'watcher');
drop trigger if exists submittal_attachments_before_insert on public.submittal_attachments;
create trigger submittal_attachments_before_insert before insert on public.submittal_attachments
  for each row execute function public.workflow_child_before_insert('submittal', 'item_id', 'attachment');
drop trigger if exists submittal_attachments_after_delete on public.submittal_attachments;
create trigger submittal_attachments_after_delete after delete on public.submittal_attachments
  for each row execute function public.workflow_attachment_after_delete();

create or replace function public.create_submittal(
  p_project uuid, p_title text, p_spec_section text default null, p_type text default 'other',
  p_discipline text default null, p_due date default null,
  p_sheet uuid default null, p_page integer default null, p_x double precision default null, p_y double precision default null
) returns public.submittal_items
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_project uuid := public.record_project_of(p_project, p_sheet);
  v_sheet public.sheets;
  v_item public.submittal_items;
begin
  if v_project is null or not public.has_project_permission(v_project, 'view') then
    raise exception 'project not found' using errcode = 'P0002';
  end if;
  if not public.has_project_permission(v_project, 'comment') then
    raise exception '제출물을 만들 권한이 없습니다' using errcode = '42501';
  end if;
  v_sheet := public.checked_record_pin(v_project, p_sheet, p_page, p_x, p_y);
  insert into public.submittal_items (project_id, number, title, submittal_type, spec_section, discipline, due_date,
                                      created_by, chain_id, sheet_id, page_index, pin_x, pin_y)
  values (v_project, public.next_record_number(v_project, 'submittal'), btrim(coalesce(p_title, '')),
          coalesce(p_type, 'other'), nullif(btrim(p_spec_section), ''), nullif(btrim(p_discipline), ''), p_due,
          auth.uid(), case when v_sheet.id is not null then public.sheet_chain_of(v_sheet) end, v_sheet.id,
          case when v_sheet.id is not null then p_page end, case when v_sheet.id is not null then p_x end,
          case when v_sheet.id is not null then p_y end)
  returning * into v_item;
  perform public.log_submittal_activity(v_item, 'created', null, null);
  return v_item;
end $$;

create or replace function public.locked_submittal(p_id uuid) returns public.submittal_items
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_item public.submittal_items;
begin
  select * into v_item from public.submittal_items s where s.id = p_id for update;
  if not found or not public.has_project_permission(v_item.project_id, 'view') then
    raise exception 'submittal not found' using errcode = 'P0002';
  end if;
  return v_item;
end $$;

-- Managers take the plain steps. revise → open is the resubmission: also for collaborators
-- and the creator while a member; it starts the next round (revision + 1) without a final
-- disposition, with the last round's member reviewers pending again.
create or replace function public.set_submittal_status(p_id uuid, p_status text, p_expected text default null)
returns public.submittal_items
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_item public.submittal_items := public.locked_submittal(p_id);
  v_from text := v_item.status;
  v_resubmit boolean := v_item.status = 'revise' and p_status = 'open';
  v_kind text;
begin
  v_kind := public.check_workflow_transition('submittal', v_from, p_status, p_expected,
    public.has_workflow_manage_rights(v_item.project_id)
      or (v_resubmit and (public.has_project_permission(v_item.project_id, 'comment')
                          or (v_item.created_by = auth.uid() and public.project_role(v_item.project_id) is not null))),
    case when v_resubmit then 'resubmit_submittal' end);
  if v_resubmit then
    update public.submittal_items s
       set status = p_status, revision = s.revision + 1, final_disposition = null
     where s.id = p_id returning * into v_item;
    insert into public.submittal_reviews (item_id, project_id, reviewer, sequence_order, round)
    select r.item_id, r.project_id, r.reviewer, r.sequence_order, v_item.revision
      from public.submittal_reviews r
     where r.item_id = p_id and r.round = v_item.revision - 1 and r.reviewer is not null
       and public.is_active_project_member(r.project_id, r.reviewer);
    perform public.log_submittal_activity(v_item, v_kind, (v_item.revision - 1)::text, v_item.revision::text);
  else
    update public.submittal_items s set status = p_status where s.id = p_id returning * into v_item;
    perform public.log_submittal_activity(v_item, v_kind, v_from, p_status);
  end if;
  return v_item;
end $$;

create or replace function public.set_submittal_ball(p_id uuid, p_ball uuid) returns public.submittal_items
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_item public.submittal_items := public.locked_submittal(p_id);
  v_before uuid := v_item.ball_in_court;
begin
  if not public.has_workflow_manage_rights(v_item.project_id) then
    raise exception 'Ball-in-court를 바꿀 권한이 없습니다' using errcode = '42501';
  end if;
  if p_ball is not null and not public.is_active_project_member(v_item.project_id, p_ball) then
    raise exception 'the ball holder is not an active member of the project' using errcode = '22023';
  end if;
  update public.submittal_items s set ball_in_court = p_ball where s.id = p_id returning * into v_item;
  if v_before is distinct from p_ball then
    perform public.log_submittal_activity(v_item, 'ball', v_before::text, p_ball::text);
  end if;
  return v_item;
end $$;

-- A round under review becomes its final disposition: approved and approved-as-noted approve,
-- revise-and-resubmit sends it back, rejected rejects.
create or replace function public.compile_submittal(p_id uuid, p_disposition text) returns public.submittal_items
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_item public.submittal_items := public.locked_submittal(p_id);
  v_to text := case p_disposition
    when 'approved' then 'approved' when 'approvedAsNoted' then 'approved'
    when 'reviseResubmit' then 'revise' when 'rejected' then 'rejected' end;
begin
  if v_to is null then
    raise exception 'unknown disposition %', p_disposition using errcode = '22023';
  end if;
  perform public.check_workflow_transition('submittal', v_item.status, v_to, null,
                                           public.has_workflow_manage_rights(v_item.project_id), 'compile_submittal');
  update public.submittal_items s set status = v_to, final_disposition = p_disposition
   where s.id = p_id returning * into v_item;
  perform public.log_submittal_activity(v_item, 'disposition', null, p_disposition);
  return v_item;
end $$;

create or replace function public.add_submittal_reviewer(p_item uuid, p_reviewer uuid, p_sequence integer default 0)
returns public.submittal_reviews
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_item public.submittal_items := public.locked_submittal(p_item);
  v_review public.submittal_reviews;
begin
  if not public.has_workflow_manage_rights(v_item.project_id) then
    raise exception '검토자를 배정할 권한이 없습니다' using errcode = '42501';
  end if;
  if p_reviewer is null or not public.is_active_project_member(v_item.project_id, p_reviewer) then
    raise exception 'the reviewer is not an active member of the project' using errcode = '22023';
  end if;
  if exists (select 1 from public.submittal_reviews r
              where r.item_id = p_item and r.round = v_item.revision and r.reviewer = p_reviewer) then
    raise exception '이미 검토자로 배정된 멤버입니다' using errcode = '23505';
  end if;
  insert into public.submittal_reviews (item_id, project_id, reviewer, sequence_order, round)
  values (p_item, v_item.project_id, p_reviewer, coalesce(p_sequence, 0), v_item.revision)
  returning * into v_review;
  perform public.log_submittal_activity(v_item, 'reviewer', null, p_reviewer::text);
  return v_review;
end $$;

-- A pending member review is answered by its reviewer or a manager.
create or replace function public.submit_review(p_review uuid, p_response text, p_comment text default null)
returns public.submittal_reviews
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_review public.submittal_reviews;
  v_item public.submittal_items;
begin
  select * into v_review from public.submittal_reviews r where r.id = p_review for update;
  if not found or not public.has_project_permission(v_review.project_id, 'view') then
    raise exception 'review not found' using errcode = 'P0002';
  end if;
  if v_review.reviewer is null
     or not (v_review.reviewer = auth.uid() or public.has_workflow_manage_rights(v_review.project_id)) then
    raise exception '이 검토에 응답할 권한이 없습니다' using errcode = '42501';
  end if;
  if v_review.response <> 'pending' then
    raise exception '이미 응답한 검토입니다' using errcode = '22023';
  end if;
  if p_response not in ('approved', 'approvedAsNoted', 'reviseResubmit', 'rejected') then
    raise exception 'unknown response %', p_response using errcode = '22023';
  end if;
  update public.submittal_reviews r
     set response = p_response, comment = nullif(btrim(p_comment), ''), responded_at = now()
   where r.id = p_review returning * into v_review;
  select * into v_item from public.submittal_items s where s.id = v_review.item_id;
  perform public.log_submittal_activity(v_item, 'review', null, p_response);
  return v_review;
end $$;

alter table public.submittal_items enable row level security;
alter table public.submittal_reviews enable row level security;
alter table public.submittal_attachments enable row level security;
alter table public.submittal_comments enable row level security;
alter table public.submittal_activity enable row level security;
alter table public.submittal_watchers enable row level security;

drop policy if exists submittal_items_read on public.submittal_items;
create policy submittal_items_read on public.submittal_items for select to authenticated
  using (project_id in (select public.my_project_ids('view')));
drop policy if exists submittal_items_change on public.submittal_items;
create policy submittal_items_change on public.submittal_items for update to authenticated
  using (public.has_workflow_field_rights(project_id, created_by, ball_in_court))
  with check (public.has_workflow_field_rights(project_id, created_by, ball_in_court));
drop policy if exists submittal_items_remove on public.submittal_items;
create policy submittal_items_remove on public.submittal_items for delete to authenticated
  using (public.has_project_permission(project_id, 'deleteProject'));

drop policy if exists submittal_reviews_read on public.submittal_reviews;
create policy submittal_reviews_read on public.submittal_reviews for select to authenticated
  using (project_id in (select public.my_project_ids('view')));
drop policy if exists submittal_reviews_remove on public.submittal_reviews;
create policy submittal_reviews_remove on public.submittal_reviews for delete to authenticated
  using (public.has_workflow_manage_rights(project_id));

drop policy if exists submittal_attachments_read on public.submittal_attachments;
create policy submittal_attachments_read on public.submittal_attachments for select to authenticated
  using (project_id in (select public.my_project_ids('view')));
drop policy if exists submittal_attachments_add on public.submittal_attachments;
create policy submittal_attachments_add on public.submittal_attachments for insert to authenticated
  with check (public.has_project_permission(project_id, 'comment'));

drop policy if exists submittal_comments_read on public.submittal_comments;
create policy submittal_comments_read on public.submittal_comments for select to authenticated
  using (project_id in (select public.my_project_ids('view')));
drop policy if exists submittal_comments_add on public.submittal_comments;
create policy submittal_comments_add on public.submittal_comments for insert to authenticated
  with check (public.has_project_permission(project_id, 'comment'));

drop policy if exists submittal_activity_read on public.submittal_activity;
create policy submittal_activity_read on public.submittal_activity for select to authenticated
  using (project_id in (select public.my_project_ids('view')));

drop policy if exists submittal_watchers_read on public.submittal_watchers;
create policy submittal_watchers_read on public.submittal_watchers for select to authenticated
  using (project_id in (select public.my_project_ids('view')));
drop policy if exists submittal_watchers_add on public.submittal_watchers;
create policy submittal_watchers_add on public.submittal_watchers for insert to authenticated
  with check (public.has_workflow_manage_rights(project_id));
drop policy if exists submittal_watchers_remove on public.submittal_watchers;
create policy submittal_watchers_remove on public.submittal_watchers for delete to authenticated
  using (user_id = auth.uid() or public.has_workflow_manage_rights(project_id));

revoke all on public.submittal_items, public.submittal_reviews, public.submittal_attachments,
  public.submittal_comments, public.submittal_activity, public.submittal_watchers from public, anon, authenticated;
grant select, delete on public.submittal_items to authenticated;
grant update (title, submittal_type, spec_section, discipline, due_date) on public.submittal_items to authenticated;
grant select, delete on public.submittal_reviews to authenticated;
grant select on public.submittal_attachments to authenticated;
grant insert (item_id, project_id, storage_path, caption, version, kind) on public.submittal_attachments to authenticated;
grant select on public.submittal_comments to authenticated;
grant insert (item_id, body) on public.submittal_comments to authenticated;
grant select on public.submittal_activity to authenticated;
grant select, delete on public.submittal_watchers to authenticated;
grant insert (item_id, user_id) on public.submittal_watchers to authenticated;
grant all on public.submittal_items, public.submittal_reviews, public.submittal_attachments,
  public.submittal_comments, public.submittal_activity, public.submittal_watchers to service_role;

revoke execute on function public.log_submittal_activity(public.submittal_items, text, text, text, uuid)
  from public, anon, authenticated;
revoke execute on function public.locked_submittal(uuid) from public, anon, authenticated;
