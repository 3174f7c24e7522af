-- Guests answer only records still waiting for their answer; only approvers set review
-- statuses, on markups they can see; a sheet's counts stay exact under concurrent saves.

create or replace function public.external_respond_submittal(p_token text, p_comment text, p_disposition text default null)
returns jsonb
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_row public.external_tokens := public.claim_external_response(p_token, 'submittal');
  v_item public.submittal_items;
begin
  if btrim(coalesce(p_comment, '')) = '' then
    raise exception 'the opinion is empty' using errcode = '22023';
  end if;
  if p_disposition is not null and p_disposition not in ('approved', 'approvedAsNoted', 'reviseResubmit', 'rejected') then
    raise exception 'unknown disposition %', p_disposition using errcode = '22023';
  end if;
  select * into v_item from public.submittal_items s where s.id = v_row.target_id for update;
  if v_item.status not in ('open', 'inReview') then
    raise exception '검토 중인 제출물에만 의견을 보낼 수 있습니다 (현재 %)', v_item.status using errcode = '22023';
  end if;
  insert into public.submittal_reviews (item_id, project_id, reviewer, ext_email, response, comment, responded_at, round)
  values (v_item.id, v_item.project_id, null, v_row.email, coalesce(p_disposition, 'pending'), btrim(p_comment), now(),
          v_item.revision);
  perform public.log_submittal_activity(v_item, 'review', null, p_disposition, null);
  return public.external_guest_view(v_row);
end $$;

create or replace function public.external_respond_issue(p_token text, p_comment text) returns jsonb
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_row public.external_tokens := public.claim_external_response(p_token, 'issue');
  v_comment uuid;
begin
  if btrim(coalesce(p_comment, '')) = '' then
    raise exception 'the report is empty' using errcode = '22023';
  end if;
  if (select i.status from public.issues i where i.id = v_row.target_id for update) = 'closed' then
    raise exception '종결된 검측 항목에는 조치 보고를 보낼 수 없습니다' using errcode = '22023';
  end if;
  insert into public.issue_comments (issue_id, body) values (v_row.target_id, btrim(p_comment))
  returning id into v_comment;
  -- A signed-in member on a guest link answers as the guest, not as themselves.
  update public.issue_comments c set author = null where c.id = v_comment;
  return public.external_guest_view(v_row);
end $$;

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
       and (m.visibility = 'published' or m.author = auth.uid())
       and public.editor_role_allows(public.project_role(m.project_id), 'canApprove')
  ), changed as (
    update public.markups m set review_status = p_status
      from allowed a where m.id = a.id and a.review_status <> p_status
    returning 1
  )
  select count(*) into v_count from allowed;
  return v_count;
end $$;

-- Markups moved out of a sheet's PDF keep their review status only when an approver moves them.
create or replace function public.backfill_markup(p_sheet uuid, p_ann_id text, p_kind text, p_payload jsonb,
                                                  p_page_index integer, p_layer text, p_review_status text,
                                                  p_author uuid default null)
returns integer
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  v_count integer;
  v_role text := public.sheet_role(p_sheet);
begin
  insert into public.markups (sheet_id, ann_id, kind, payload, page_index, layer, review_status, author,
                              visibility, published_by, published_at, backfilled)
  select p_sheet, p_ann_id, p_kind, p_payload, greatest(coalesce(p_page_index, 0), 0),
         coalesce(nullif(p_layer, ''), '기본'),
         case when p_review_status in ('none', 'inReview', 'approved', 'rejected', 'completed', 'cancelled',
                                       'reviseNeeded')
                   and public.editor_role_allows(v_role, 'canApprove') then p_review_status else 'none' end,
         auth.uid(), 'published', auth.uid(), now(), true
   where auth.uid() is not null
     and public.project_role_allows(v_role, 'editMarkup')
     and not exists (select 1 from public.markups o where o.sheet_id = p_sheet and not o.backfilled)
  on conflict (sheet_id, ann_id) do nothing;
  get diagnostics v_count = row_count;
  return v_count;
end $$;

-- The sheets are locked before counting, so each count is taken after the saves before it
-- committed. Rows of saves in flight hold a key-share lock on their sheet, which this lock
-- does not wait for.
create or replace function public.refresh_sheet_markup_counts(p_sheets uuid[]) returns void
language sql security definer set search_path = public, pg_temp as $$
  select 1 from public.sheets s where s.id = any (p_sheets) order by s.id for no key update;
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
     and (s.markup_count is distinct from c.live or s.review_status_counts is distinct from c.reviews);
$$;
