-- The project's event ledger and the Changes a new drawing version makes. Only procedures
-- write either; every state change of a Change leaves one event, which clients read back to
-- confirm what the server decided.

create table if not exists public.project_events (
  event_id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects (id) on delete cascade,
  occurred_at timestamptz not null default clock_timestamp(),
  actor_kind text not null default 'human' check (actor_kind in ('human', 'agent')),
  actor_id uuid references auth.users (id) on delete set null,
  verb text not null check (verb <> ''),
  subject_id uuid,
  evidence_refs jsonb not null default '[]' check (jsonb_typeof(evidence_refs) = 'array'),
  data jsonb not null default '{}' check (jsonb_typeof(data) = 'object')
);
create index if not exists project_events_timeline on public.project_events (project_id, occurred_at desc, event_id desc);
create index if not exists project_events_subject on public.project_events (subject_id);

-- The one writer of the ledger, for procedures only.
create or replace function public.record_project_event(
  p_project_id uuid, p_verb text, p_subject_id uuid, p_evidence_refs jsonb default '[]',
  p_data jsonb default '{}', p_actor_kind text default 'human'
) returns uuid
language sql volatile security definer set search_path = public, pg_temp as $$
  insert into public.project_events (project_id, actor_kind, actor_id, verb, subject_id, evidence_refs, data)
  values (p_project_id, coalesce(p_actor_kind, 'human'), auth.uid(), p_verb, p_subject_id,
          coalesce(p_evidence_refs, '[]'), coalesce(p_data, '{}'))
  returning event_id
$$;

create table if not exists public.changes (
  change_id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects (id) on delete cascade,
  change_kind text not null default 'sheet_revision' check (change_kind = 'sheet_revision'),
  -- Both versions' rows go with the Change: an upload that is rolled back takes its Change.
  from_sheet_id uuid not null references public.sheets (id) on delete cascade,
  to_sheet_id uuid not null unique references public.sheets (id) on delete cascade,
  verification_status text not null default 'detected'
    check (verification_status in ('detected', 'needs_review', 'verified', 'rejected', 'not_comparable')),
  not_comparable_reason text check (not_comparable_reason in ('format_mismatch', 'unsupported_format',
    'page_count_mismatch', 'rotation_mismatch', 'dimension_mismatch', 'manual_not_comparable')),
  diff_method text,
  spatial_scope jsonb not null default '{}' check (jsonb_typeof(spatial_scope) = 'object'),
  summary jsonb not null default '{}' check (jsonb_typeof(summary) = 'object'),
  summary_hash text,
  evidence_refs jsonb not null default '[]' check (jsonb_typeof(evidence_refs) = 'array'),
  change_ratio double precision check (change_ratio between 0 and 1),
  enrichment_algorithm text,
  from_content_hash text,
  to_content_hash text,
  from_raster_hash text,
  to_raster_hash text,
  from_raster_profile jsonb,
  to_raster_profile jsonb,
  enrichment_failure_reason text check (enrichment_failure_reason in ('hash_failed', 'source_unavailable', 'render_failed')),
  enrichment_failed_at timestamptz,
  reviewed_by uuid references auth.users (id) on delete set null,
  reviewed_at timestamptz,
  created_at timestamptz not null default clock_timestamp(),
  updated_at timestamptz not null default clock_timestamp()
);
create index if not exists changes_project on public.changes (project_id, created_at);
create index if not exists changes_from on public.changes (from_sheet_id);

-- Writers of Changes, impacts and notification plans.
create or replace function public.can_review_changes(p_project uuid) returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select coalesce(public.project_role(p_project) in ('owner', 'editor'), false)
$$;

-- The Change of a reviewer's call, locked, with the caller's rights and the optimistic check.
create or replace function public.change_for_review(p_change_id uuid, p_expected_updated_at text)
returns public.changes
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_change public.changes;
begin
  select * into v_change from public.changes c where c.change_id = p_change_id for update;
  if not found or not public.has_project_permission(v_change.project_id, 'view') then
    raise exception 'Change not found' using errcode = 'P0002';
  end if;
  if not public.can_review_changes(v_change.project_id) then
    raise exception 'owner 또는 editor만 판정할 수 있습니다' using errcode = '42501';
  end if;
  if p_expected_updated_at is not null and v_change.updated_at is distinct from p_expected_updated_at::timestamptz then
    raise exception 'STALE_CHANGE_REVIEW' using errcode = '40001';
  end if;
  return v_change;
end $$;

create or replace function public.is_sha256_hex(p_text text) returns boolean
language sql immutable as $$
  select coalesce(p_text ~ '^[0-9a-f]{64}$', false)
$$;

-- The SHA-256 the storage recorded for a version's file as it arrived.
create or replace function public.stored_sheet_sha256(p_sheet uuid) returns text
language sql stable security definer set search_path = public, storage, pg_temp as $$
  select o.metadata ->> 'sha256' from public.sheets s
    join storage.objects o on o.bucket_id = 'drawings' and o.name = s.storage_path
   where s.id = p_sheet
$$;

create or replace function public.enrich_change_exact_v1(
  p_change_id uuid, p_outcome text, p_not_comparable_reason text,
  p_from_content_hash text, p_to_content_hash text,
  p_from_raster_hash text, p_to_raster_hash text,
  p_from_raster_profile jsonb, p_to_raster_profile jsonb,
  p_spatial_scope jsonb, p_summary jsonb, p_summary_hash text, p_evidence_refs jsonb, p_change_ratio double precision
) returns jsonb
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_change public.changes := public.change_for_review(p_change_id, null);
  v_compared boolean := p_outcome = 'needs_review';
  -- Two stored objects, then two rasters and the difference, or one classification.
  v_reference_count integer := case when p_outcome = 'needs_review' then 5 else 3 end;
  v_event uuid;
begin
  -- Evidence is written once; a repeat, or a Change already reviewed, keeps what it has.
  if v_change.verification_status <> 'detected' or v_change.enrichment_algorithm is not null then
    return jsonb_build_object('change_id', v_change.change_id, 'updated', false);
  end if;
  if p_outcome is null or p_outcome not in ('needs_review', 'not_comparable') then
    raise exception 'p_outcome must be needs_review or not_comparable' using errcode = '22023';
  end if;
  if not v_compared and (p_not_comparable_reason is null or p_not_comparable_reason = 'manual_not_comparable') then
    raise exception 'a not comparable outcome needs its reason' using errcode = '22023';
  end if;
  if not (public.is_sha256_hex(p_from_content_hash) and public.is_sha256_hex(p_to_content_hash)
          and public.is_sha256_hex(p_summary_hash)) then
    raise exception 'hashes must be lower-case hex SHA-256' using errcode = '22023';
  end if;
  if p_from_content_hash is distinct from public.stored_sheet_sha256(v_change.from_sheet_id)
     or p_to_content_hash is distinct from public.stored_sheet_sha256(v_change.to_sheet_id) then
    raise exception 'content hashes do not match the stored files' using errcode = '22023';
  end if;
  if jsonb_typeof(p_summary) is distinct from 'object' or jsonb_typeof(p_spatial_scope) is distinct from 'object'
     or jsonb_typeof(p_spatial_scope -> 'pages') is distinct from 'array'
     or jsonb_typeof(p_evidence_refs) is distinct from 'array'
     or jsonb_array_length(p_evidence_refs) <> v_reference_count then
    raise exception 'malformed exact-v1 evidence' using errcode = '22023';
  end if;
  if v_compared and not (public.is_sha256_hex(p_from_raster_hash) and public.is_sha256_hex(p_to_raster_hash)
                         and jsonb_typeof(p_from_raster_profile) = 'object' and jsonb_typeof(p_to_raster_profile) = 'object'
                         and p_change_ratio between 0 and 1) then
    raise exception 'a compared pair needs raster hashes, profiles and a change ratio' using errcode = '22023';
  end if;
  update public.changes c set
    verification_status = p_outcome,
    not_comparable_reason = case when v_compared then null else p_not_comparable_reason end,
    diff_method = 'exact-v1',
    enrichment_algorithm = 'exact-v1',
    from_content_hash = p_from_content_hash, to_content_hash = p_to_content_hash,
    from_raster_hash = case when v_compared then p_from_raster_hash end,
    to_raster_hash = case when v_compared then p_to_raster_hash end,
    from_raster_profile = case when v_compared then p_from_raster_profile end,
    to_raster_profile = case when v_compared then p_to_raster_profile end,
    spatial_scope = case when v_compared then p_spatial_scope else '{"pages": []}'::jsonb end,
    summary = p_summary, summary_hash = p_summary_hash, evidence_refs = p_evidence_refs,
    change_ratio = case when v_compared then p_change_ratio end,
    enrichment_failure_reason = null, enrichment_failed_at = null,
    updated_at = clock_timestamp()
   where c.change_id = p_change_id;
  v_event := public.record_project_event(v_change.project_id, 'change.' || p_outcome, p_change_id, p_evidence_refs,
    jsonb_build_object('from', 'detected', 'to', p_outcome, 'reason', p_not_comparable_reason, 'summary_hash', p_summary_hash));
  return jsonb_build_object('change_id', v_change.change_id, 'updated', true, 'event_id', v_event);
end $$;

-- A failed enrichment leaves the Change detected, with the failure's class beside it.
create or replace function public.record_change_enrichment_failure_exact_v1(p_change_id uuid, p_reason text)
returns void
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_change public.changes := public.change_for_review(p_change_id, null);
begin
  if p_reason is null or p_reason not in ('hash_failed', 'source_unavailable', 'render_failed') then
    raise exception 'unknown enrichment failure reason' using errcode = '22023';
  end if;
  if v_change.verification_status = 'detected' and v_change.enrichment_algorithm is null then
    update public.changes c set enrichment_failure_reason = p_reason, enrichment_failed_at = now(),
      updated_at = clock_timestamp() where c.change_id = p_change_id;
  end if;
end $$;

create or replace function public.review_change(
  p_change_id uuid, p_expected_updated_at text, p_status text, p_not_comparable_reason text default null
) returns table (change_id uuid, verification_status text, not_comparable_reason text, reviewed_by uuid,
                 reviewed_at text, updated_at text, event_id uuid)
language plpgsql volatile security definer set search_path = public, pg_temp as $$
#variable_conflict use_column
declare
  v_change public.changes := public.change_for_review(p_change_id, p_expected_updated_at);
  v_reason text := case when p_status = 'not_comparable' then coalesce(p_not_comparable_reason, 'manual_not_comparable') end;
  v_event uuid;
  v_row public.changes;
begin
  if p_status is null or p_status not in ('verified', 'rejected', 'not_comparable') then
    raise exception 'a review is verified, rejected or not_comparable' using errcode = '22023';
  end if;
  if v_change.verification_status not in ('detected', 'needs_review') then
    raise exception 'this Change was already reviewed' using errcode = '22023';
  end if;
  if p_status = 'verified' and not (v_change.verification_status = 'needs_review'
       and v_change.enrichment_algorithm = 'exact-v1' and v_change.summary_hash is not null
       and jsonb_array_length(v_change.evidence_refs) > 0) then
    raise exception 'only a Change that needs review with exact-v1 evidence can be verified' using errcode = '22023';
  end if;
  update public.changes c set verification_status = p_status, not_comparable_reason = v_reason,
    reviewed_by = auth.uid(), reviewed_at = now(), updated_at = clock_timestamp()
   where c.change_id = p_change_id returning * into v_row;
  v_event := public.record_project_event(v_change.project_id, 'change.' || p_status, p_change_id, v_change.evidence_refs,
    jsonb_build_object('from', v_change.verification_status, 'to', p_status, 'reason', v_reason));
  -- Nothing of a rejected Change goes out: its plans that have not been delivered end here.
  if p_status = 'rejected' then
    perform public.end_undelivered_plans(p_change_id, 'cancelled');
  end if;
  return query select v_row.change_id, v_row.verification_status, v_row.not_comparable_reason, v_row.reviewed_by,
    v_row.reviewed_at::text, v_row.updated_at::text, v_event;
end $$;

-- Publishing: the version's event, and for a new version after a published one, its Change.
-- Publishing an older version again (a roll-back) or a version a second time adds neither.
create or replace function public.publish_sheet_version(p_new_sheet uuid) returns void
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  v_sheet public.sheets%rowtype;
  v_old public.sheets%rowtype;
  v_first_time boolean;
  v_change uuid;
begin
  select * into v_sheet from public.sheets where id = p_new_sheet;
  if not found or not public.has_project_permission(v_sheet.project_id, 'uploadSheets') then
    raise exception '도면을 게시할 권한이 없습니다' using errcode = '42501';
  end if;
  perform public.lock_sheet_chain(v_sheet.project_id, v_sheet.sheet_no);
  select * into v_sheet from public.sheets where id = p_new_sheet;
  if v_sheet.storage_path is null or v_sheet.scan_status <> 'clean' then
    raise exception '검사를 통과한 파일이 없는 도면은 게시할 수 없습니다' using errcode = '22023';
  end if;
  select * into v_old from public.sheets
    where project_id = v_sheet.project_id and sheet_no = v_sheet.sheet_no and is_current and id <> v_sheet.id;
  if found then
    update public.sheets set is_current = false,
      superseded_by = case when v_old.version_no < v_sheet.version_no then v_sheet.id else superseded_by end
      where id = v_old.id;
  end if;
  update public.sheets set is_current = true, superseded_by = null where id = v_sheet.id;
  update public.projects set updated_at = now() where id = v_sheet.project_id;

  v_first_time := not exists (select 1 from public.project_events e
                              where e.subject_id = v_sheet.id and e.verb = 'sheet.version_published');
  if not v_first_time then
    return;
  end if;
  perform public.record_project_event(v_sheet.project_id, 'sheet.version_published', v_sheet.id, '[]',
    jsonb_build_object('sheet_no', v_sheet.sheet_no, 'version_no', v_sheet.version_no, 'name', v_sheet.name));
  if v_old.id is not null and v_old.version_no < v_sheet.version_no then
    insert into public.changes (project_id, from_sheet_id, to_sheet_id)
    values (v_sheet.project_id, v_old.id, v_sheet.id)
    on conflict (to_sheet_id) do nothing
    returning change_id into v_change;
    if v_change is not null then
      perform public.record_project_event(v_sheet.project_id, 'change.detected', v_change, '[]',
        jsonb_build_object('to', 'detected', 'from_sheet_id', v_old.id, 'to_sheet_id', v_sheet.id,
                           'sheet_no', v_sheet.sheet_no));
      -- A plan about an older version that has not gone out is overtaken by this one.
      perform public.end_undelivered_plans(c.change_id, 'expired')
         from public.changes c
         join public.sheets s on s.id = c.to_sheet_id
        where c.project_id = v_sheet.project_id and s.sheet_no = v_sheet.sheet_no and c.change_id <> v_change;
    end if;
  end if;
end $$;

-- Server-owned columns of Changes and events stay the procedures'.
create or replace function public.changes_before_insert() returns trigger
language plpgsql set search_path = public, pg_temp as $$
begin
  new.change_id := gen_random_uuid();
  new.change_kind := 'sheet_revision';
  new.verification_status := 'detected';
  new.created_at := clock_timestamp();
  new.updated_at := new.created_at;
  return new;
end $$;
drop trigger if exists changes_before_insert on public.changes;
create trigger changes_before_insert before insert on public.changes
  for each row execute function public.changes_before_insert();

alter table public.project_events enable row level security;
alter table public.changes enable row level security;

drop policy if exists project_events_read on public.project_events;
create policy project_events_read on public.project_events for select to authenticated
  using (public.has_project_permission(project_id, 'view'));
drop policy if exists changes_read on public.changes;
create policy changes_read on public.changes for select to authenticated
  using (public.has_project_permission(project_id, 'view'));

revoke all on public.project_events, public.changes from anon, authenticated;
grant select on public.project_events, public.changes to authenticated;
grant all on public.project_events, public.changes to service_role;

revoke all on function public.record_project_event(uuid, text, uuid, jsonb, jsonb, text),
  public.change_for_review(uuid, text), public.stored_sheet_sha256(uuid)
  from public, anon, authenticated;
grant execute on function public.record_project_event(uuid, text, uuid, jsonb, jsonb, text) to service_role;
