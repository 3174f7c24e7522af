-- Markups of sheets: one row per markup and sheet, written by its author through the table
-- (upsert on sheet_id, ann_id) and changed otherwise only through the procedures below, which
-- the save runs under the sheet's lock. No row is ever deleted; deleted_at marks it.

create table if not exists public.markups (
  id uuid primary key default gen_random_uuid(),
  sheet_id uuid not null references public.sheets (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  ann_id text not null check (ann_id <> '' and length(ann_id) <= 200),
  kind text not null check (kind <> '' and length(kind) <= 64),
  payload jsonb not null default '{}'
    check (jsonb_typeof(payload) = 'object' and octet_length(payload::text) <= 1048576),
  page_index integer not null default 0 check (page_index >= 0),
  layer text not null default '기본' check (length(layer) <= 200),
  review_status text not null default 'none' check (review_status in
    ('none', 'inReview', 'approved', 'rejected', 'completed', 'cancelled', 'reviseNeeded')),
  author uuid references auth.users (id) on delete set null,
  visibility text not null default 'private' check (visibility in ('private', 'published')),
  published_by uuid references auth.users (id) on delete set null,
  published_at timestamptz,
  -- Set when a person made the markup private by hand; auto-share leaves such rows alone.
  share_withheld boolean not null default false,
  -- Rows moved out of a sheet's PDF by the legacy backfill.
  backfilled boolean not null default false,
  created_by_agent_id text,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  deleted_at timestamptz,
  deleted_by uuid references auth.users (id) on delete set null,
  constraint markups_sheet_ann unique (sheet_id, ann_id)
);
create index if not exists markups_sheet_live on public.markups (sheet_id, created_at, id) where deleted_at is null;
create index if not exists markups_sheet_author_live on public.markups (sheet_id, author) where deleted_at is null;
create index if not exists markups_project_live on public.markups (project_id, created_at, id) where deleted_at is null;

-- The editor's role flags; the web client's EDITOR_ROLE_FLAGS holds the same table.
create or replace function public.editor_role_allows(p_role text, p_flag text) returns boolean
language sql immutable as $$
  select coalesce(p_role = any (case p_flag
    when 'canEdit' then array['owner', 'editor']
    when 'canComment' then array['owner', 'editor', 'reviewer']
    when 'canApprove' then array['owner', 'reviewer']
    when 'canManage' then array['owner']
  end), false)
$$;

create or replace function public.sheet_project(p_sheet uuid) returns uuid
language sql stable security definer set search_path = public, pg_temp as $$
  select project_id from public.sheets where id = p_sheet
$$;

-- The caller's project role on a sheet, null without access.
create or replace function public.sheet_role(p_sheet uuid) returns text
language sql stable security definer set search_path = public, pg_temp as $$
  select public.project_role(public.sheet_project(p_sheet))
$$;

-- May the caller soft-delete, revive or publish this row: their own with editMarkup, any as
-- the owner.
create or replace function public.markup_row_is_mine(p_role text, p_author uuid) returns boolean
language sql stable as $$
  select public.project_role_allows(p_role, 'editMarkup') and (p_author = auth.uid() or p_role = 'owner')
$$;

-- Writes through the table come from the API roles; the procedures below (security definer)
-- and the service role are trusted to set what they set.
create or replace function public.markups_before_write() returns trigger
language plpgsql set search_path = public, pg_temp as $$
declare
  v_client boolean := current_user in ('authenticated', 'anon');
  v_role text;
begin
  if tg_op = 'INSERT' then
    new.id := gen_random_uuid();
    new.project_id := public.sheet_project(new.sheet_id);
    if new.project_id is null then
      if v_client then return null; end if;
      raise exception 'sheet % not found', new.sheet_id using errcode = '23503';
    end if;
    new.created_at := now();
    new.updated_at := now();
    if v_client then
      v_role := public.project_role(new.project_id);
      if not public.project_role_allows(v_role, 'editMarkup') then return null; end if;
      new.author := auth.uid();
      new.visibility := 'private';
      new.published_by := null;
      new.published_at := null;
      new.share_withheld := false;
      new.backfilled := false;
      new.created_by_agent_id := null;
      new.deleted_at := null;
      new.deleted_by := null;
      if not public.editor_role_allows(v_role, 'canApprove') then new.review_status := 'none'; end if;
    end if;
    return new;
  end if;

  new.id := old.id;
  new.sheet_id := old.sheet_id;
  new.project_id := old.project_id;
  new.ann_id := old.ann_id;
  new.created_at := old.created_at;
  new.updated_at := now();
  if v_client then
    v_role := public.project_role(old.project_id);
    -- Skipped rows are not returned, so an upsert answers with what it wrote.
    if old.author is distinct from auth.uid() or old.deleted_at is not null
       or not public.project_role_allows(v_role, 'editMarkup') then
      return null;
    end if;
    new.author := old.author;
    new.visibility := old.visibility;
    new.published_by := old.published_by;
    new.published_at := old.published_at;
    new.share_withheld := old.share_withheld;
    new.backfilled := old.backfilled;
    new.created_by_agent_id := old.created_by_agent_id;
    new.deleted_at := old.deleted_at;
    new.deleted_by := old.deleted_by;
    if not public.editor_role_allows(v_role, 'canApprove') then new.review_status := old.review_status; end if;
  end if;
  return new;
end $$;

drop trigger if exists markups_before_write on public.markups;
create trigger markups_before_write before insert or update on public.markups
  for each row execute function public.markups_before_write();

-- A sheet's markup_count (live rows) and review_status_counts (live rows by review status,
-- "none" left out), recomputed for the given sheets; only changed values are written.
create or replace function public.refresh_sheet_markup_counts(p_sheets uuid[]) returns void
language sql security definer set search_path = public, pg_temp as $$
  with counts as (
    select s.id,
           (select count(*) from public.markups m where m.sheet_id = s.id and m.deleted_at is null)::integer as live,
           coalesce((select jsonb_object_agg(r.review_status, r.n) from (
              select m.review_status, count(*) as n from public.markups m
               where m.sheet_id = s.id and m.deleted_at is null and m.review_status <> 'none'
               group by m.review_status) r), '{}'::jsonb) as reviews
      from public.sheets s where s.id = any (p_sheets)
  )
  update public.sheets s set markup_count = c.live, review_status_counts = c.reviews
    from counts c
   where s.id = c.id
     and (s.markup_count is distinct from c.live or s.review_status_counts is distinct from c.reviews)
$$;
revoke execute on function public.refresh_sheet_markup_counts(uuid[]) from public, anon, authenticated;

create or replace function public.markups_after_statement() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  v_sheets uuid[];
begin
  if tg_op = 'INSERT' then
    select array_agg(distinct sheet_id) into v_sheets from new_rows;
  elsif tg_op = 'UPDATE' then
    -- Only live state and review status move the counts.
    select array_agg(distinct n.sheet_id) into v_sheets
      from new_rows n join old_rows o on o.id = n.id
     where (n.deleted_at is null) is distinct from (o.deleted_at is null)
        or n.review_status is distinct from o.review_status;
  else
    select array_agg(distinct sheet_id) into v_sheets from old_rows;
  end if;
  if v_sheets is not null then
    perform public.refresh_sheet_markup_counts(v_sheets);
  end if;
  return null;
end $$;

drop trigger if exists markups_counts_insert on public.markups;
create trigger markups_counts_insert after insert on public.markups
  referencing new table as new_rows for each statement execute function public.markups_after_statement();
drop trigger if exists markups_counts_update on public.markups;
create trigger markups_counts_update after update on public.markups
  referencing old table as old_rows new table as new_rows
  for each statement execute function public.markups_after_statement();
drop trigger if exists markups_counts_delete on public.markups;
create trigger markups_counts_delete after delete on public.markups
  referencing old table as old_rows for each statement execute function public.markups_after_statement();

alter table public.markups enable row level security;

drop policy if exists markups_read on public.markups;
-- Soft-deleted rows stay readable: the backfill counts them and deletions reach subscribers.
create policy markups_read on public.markups for select to authenticated
  using (public.project_role(project_id) is not null and (visibility = 'published' or author = auth.uid()));

drop policy if exists markups_create on public.markups;
create policy markups_create on public.markups for insert to authenticated
  with check (author = auth.uid() and public.has_project_permission(project_id, 'editMarkup'));

-- The conflict check of an upsert needs others' rows to pass here; the trigger skips them
-- and the check below refuses what it may have let through.
drop policy if exists markups_change on public.markups;
create policy markups_change on public.markups for update to authenticated
  using (public.has_project_permission(project_id, 'editMarkup'))
  with check (author = auth.uid());

revoke all on public.markups from anon, authenticated;
grant select, insert, update on public.markups to authenticated;
grant all on public.markups to service_role;

-- Procedures: each one statement, checked row by row, answering the number of rows it
-- matched (those already in the asked state included) or, for writes of new rows, made.

create or replace function public.revive_markups(p_sheet uuid, p_ann_ids text[]) returns integer
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  v_count integer;
begin
  -- Only what the caller deleted comes back: an owner's delete sticks.
  update public.markups m set deleted_at = null, deleted_by = null
   where m.sheet_id = p_sheet and m.ann_id = any (p_ann_ids) and m.deleted_at is not null
     and m.deleted_by = auth.uid() and public.markup_row_is_mine(public.project_role(m.project_id), m.author);
  get diagnostics v_count = row_count;
  return v_count;
end $$;

create or replace function public.soft_delete_markups(p_ids uuid[]) returns integer
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  v_count integer;
begin
  update public.markups m set deleted_at = now(), deleted_by = auth.uid()
   where m.id = any (p_ids) and m.deleted_at is null
     and public.markup_row_is_mine(public.project_role(m.project_id), m.author);
  get diagnostics v_count = row_count;
  return v_count;
end $$;

create or replace function public.soft_delete_markups_by_ann(p_sheet uuid, p_ann_ids text[]) returns integer
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  v_count integer;
begin
  update public.markups m set deleted_at = now(), deleted_by = auth.uid()
   where m.sheet_id = p_sheet and m.ann_id = any (p_ann_ids) and m.deleted_at is null
     and public.markup_row_is_mine(public.project_role(m.project_id), m.author);
  get diagnostics v_count = row_count;
  return v_count;
end $$;

-- Auto-share's publish: rows a person made private by hand stay private.
create or replace function public.publish_markups(p_ids uuid[], p_publish boolean) returns integer
language sql security definer set search_path = public, pg_temp as $$
  with allowed as (
    select m.id, m.visibility from public.markups m
     where m.id = any (p_ids) and m.deleted_at is null
       and public.markup_row_is_mine(public.project_role(m.project_id), m.author)
       and not (p_publish and m.share_withheld)
  ), changed as (
    update public.markups m
       set visibility = case when p_publish then 'published' else 'private' end,
           published_by = case when p_publish then auth.uid() end,
           published_at = case when p_publish then now() end
      from allowed a
     where m.id = a.id and a.visibility <> case when p_publish then 'published' else 'private' end
    returning 1
  )
  select count(*)::integer from allowed
$$;

create or replace function public.publish_markups_by_ann(p_sheet uuid, p_ann_ids text[], p_publish boolean)
returns integer
language sql security definer set search_path = public, pg_temp as $$
  with allowed as (
    select m.id, m.visibility, m.share_withheld from public.markups m
     where m.sheet_id = p_sheet and m.ann_id = any (p_ann_ids) and m.deleted_at is null
       and public.markup_row_is_mine(public.project_role(m.project_id), m.author)
  ), changed as (
    update public.markups m
       set visibility = case when p_publish then 'published' else 'private' end,
           published_by = case when p_publish then auth.uid() end,
           published_at = case when p_publish then now() end,
           share_withheld = not p_publish
      from allowed a
     where m.id = a.id
       and (a.visibility <> case when p_publish then 'published' else 'private' end
            or a.share_withheld <> not p_publish)
    returning 1
  )
  select count(*)::integer from allowed
$$;

create or replace function public.set_markup_review(p_ids uuid[], p_status text) returns integer
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  v_count integer;
begin
  if p_status is null or p_status not in
     ('none', 'inReview', 'approved', 'rejected', 'completed', 'cancelled', 'reviseNeeded') then
    raise exception 'unknown review status %', p_status using errcode = '22023';
  end if;
  with allowed as (
    select m.id, m.review_status from public.markups m
     where m.id = any (p_ids) and m.deleted_at is null
       and public.editor_role_allows(public.project_role(m.project_id), 'canApprove')
  ), changed as (
    update public.markups m set review_status = p_status
      from allowed a where m.id = a.id and a.review_status <> p_status
    returning 1
  )
  select count(*) into v_count from allowed;
  return v_count;
end $$;

-- A project owner's edit of any author's markup; 0 for everyone else.
create or replace function public.update_markup_content_by_ann(p_sheet uuid, p_ann_id text, p_payload jsonb,
                                                               p_kind text, p_page_index integer, p_layer text)
returns integer
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  v_count integer;
begin
  update public.markups m
     set payload = p_payload, kind = p_kind, page_index = p_page_index, layer = coalesce(nullif(p_layer, ''), '기본')
   where m.sheet_id = p_sheet and m.ann_id = p_ann_id and m.deleted_at is null
     and public.project_role(m.project_id) = 'owner';
  get diagnostics v_count = row_count;
  return v_count;
end $$;

-- One markup moved out of the sheet's PDF. Insert-only, by the caller; a sheet that has rows
-- of any other origin is never migrated. Such markups were shown to everyone in the file, so
-- they arrive published.
create or replace function public.backfill_markup(p_sheet uuid, p_ann_id text, p_kind text, p_payload jsonb,
                                                  p_page_index integer, p_layer text, p_review_status text,
                                                  p_author uuid default null)
returns integer
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  v_count integer;
begin
  insert into public.markups (sheet_id, ann_id, kind, payload, page_index, layer, review_status, author,
                              visibility, published_by, published_at, backfilled)
  select p_sheet, p_ann_id, p_kind, p_payload, greatest(coalesce(p_page_index, 0), 0),
         coalesce(nullif(p_layer, ''), '기본'),
         case when p_review_status in ('none', 'inReview', 'approved', 'rejected', 'completed', 'cancelled',
                                       'reviseNeeded') then p_review_status else 'none' end,
         auth.uid(), 'published', auth.uid(), now(), true
   where auth.uid() is not null
     and public.project_role_allows(public.sheet_role(p_sheet), 'editMarkup')
     and not exists (select 1 from public.markups o where o.sheet_id = p_sheet and not o.backfilled)
  on conflict (sheet_id, ann_id) do nothing;
  get diagnostics v_count = row_count;
  return v_count;
end $$;

create or replace function public.recount_sheet_markups(p_sheet uuid) returns integer
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  if public.sheet_role(p_sheet) is null then return 0; end if;
  perform public.refresh_sheet_markup_counts(array[p_sheet]);
  return (select markup_count from public.sheets where id = p_sheet);
end $$;

-- A new version of a drawing takes over the live markups of an older version of the same
-- chain: same authors, visibility and client ids, new rows. Running it twice adds nothing.
create or replace function public.carry_forward_markups(p_from_sheet uuid, p_to_sheet uuid) returns integer
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  v_count integer;
begin
  if not exists (
    select 1 from public.sheets f join public.sheets t on t.project_id = f.project_id
     where f.id = p_from_sheet and t.id = p_to_sheet and f.sheet_no is not null
       and t.sheet_no = f.sheet_no and f.version_no < t.version_no
       and public.has_project_permission(f.project_id, 'uploadSheets')
  ) then
    raise exception 'markups are carried forward only to a newer version of the same drawing'
      using errcode = '42501';
  end if;
  insert into public.markups (sheet_id, ann_id, kind, payload, page_index, layer, review_status, author,
                              visibility, published_by, published_at, share_withheld, created_by_agent_id)
  select p_to_sheet, m.ann_id, m.kind, m.payload, m.page_index, m.layer, m.review_status, m.author,
         m.visibility, m.published_by, m.published_at, m.share_withheld, m.created_by_agent_id
    from public.markups m
   where m.sheet_id = p_from_sheet and m.deleted_at is null
   order by m.created_at, m.id
  on conflict (sheet_id, ann_id) do nothing;
  get diagnostics v_count = row_count;
  return v_count;
end $$;

revoke execute on function
  public.revive_markups(uuid, text[]), public.soft_delete_markups(uuid[]),
  public.soft_delete_markups_by_ann(uuid, text[]), public.publish_markups(uuid[], boolean),
  public.publish_markups_by_ann(uuid, text[], boolean), public.set_markup_review(uuid[], text),
  public.update_markup_content_by_ann(uuid, text, jsonb, text, integer, text),
  public.backfill_markup(uuid, text, text, jsonb, integer, text, text, uuid),
  public.recount_sheet_markups(uuid), public.carry_forward_markups(uuid, uuid),
  public.sheet_project(uuid), public.sheet_role(uuid)
  from public, anon;
grant execute on function
  public.revive_markups(uuid, text[]), public.soft_delete_markups(uuid[]),
  public.soft_delete_markups_by_ann(uuid, text[]), public.publish_markups(uuid[], boolean),
  public.publish_markups_by_ann(uuid, text[], boolean), public.set_markup_review(uuid[], text),
  public.update_markup_content_by_ann(uuid, text, jsonb, text, integer, text),
  public.backfill_markup(uuid, text, text, jsonb, integer, text, text, uuid),
  public.recount_sheet_markups(uuid), public.carry_forward_markups(uuid, uuid),
  public.sheet_project(uuid), public.sheet_role(uuid)
  to authenticated, service_role;

-- Table changes: deletions are soft, so an old record carries nothing a reader needs beyond
-- its id, and nothing that was private before a change.
select realtime.enable_capture('public.markups', array['id']);
select realtime.enable_capture('public.sheets');

-- Live collaboration channels: only the project's members join. On the sheet channel cursors
-- and presence come from any member, markup messages only from those who may edit markups.
create or replace function public.collab_topic_uuid(p_topic text) returns uuid
language sql immutable as $$
  select case when p_topic ~* '^collab:[a-z-]+:[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$'
              then regexp_replace(p_topic, '^collab:[a-z-]+:', '')::uuid end
$$;

create or replace function public.collab_sheet_can_join(topic text) returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select public.sheet_role(public.collab_topic_uuid(topic)) is not null
$$;

-- Events the rule does not name (event null) need editMarkup.
create or replace function public.collab_sheet_can_send(topic text, event text) returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select public.project_role_allows(public.sheet_role(public.collab_topic_uuid(topic)),
           case when event in ('cursor', 'presence') then 'view' else 'editMarkup' end)
$$;

create or replace function public.collab_project_can_join(topic text) returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select public.project_role(public.collab_topic_uuid(topic)) is not null
$$;

-- Channels that only carry table changes take no messages from clients.
create or replace function public.realtime_nobody_sends(topic text) returns boolean
language sql immutable as $$ select false $$;

select realtime.register_topic_rule('collab:sheet:', 'public.collab_sheet_can_join',
                                    'public.collab_sheet_can_send',
                                    array['cursor', 'presence', 'markups', 'markup-ops']);
select realtime.register_topic_rule('collab:markups:', 'public.collab_sheet_can_join',
                                    'public.realtime_nobody_sends');
select realtime.register_topic_rule('collab:sheet-counts:', 'public.collab_project_can_join',
                                    'public.realtime_nobody_sends');
