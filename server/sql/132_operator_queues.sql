-- The product team's own pipeline: feedback and error clusters triaged into a development
-- queue, decisions asked of the operators, deployments, content tasks and blog requests.
-- Operators read; the procedures below and the service role (outside pipeline agents) write.

create table if not exists public.dev_queue (
  id uuid primary key default gen_random_uuid(),
  seq bigserial not null unique,
  source text not null check (source in ('voc', 'error')),
  ref text not null,
  title text not null default '',
  rationale text,
  priority integer,
  cluster_count integer,
  status text not null default 'queued' check (status in ('queued', 'in_progress', 'shipped', 'dismissed')),
  ai_verdict text,
  metadata jsonb not null default '{}' check (jsonb_typeof(metadata) = 'object'),
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  needs_approval boolean not null default false,
  approved_at timestamptz,
  approved_by uuid references auth.users (id) on delete set null,
  review_verdict jsonb,
  run_metrics jsonb,
  spec text,
  branch text,
  pr_url text,
  unique (source, ref)
);
create index if not exists dev_queue_order on public.dev_queue (priority, updated_at desc);

create table if not exists public.dev_decisions (
  id uuid primary key default gen_random_uuid(),
  dev_queue_id uuid references public.dev_queue (id) on delete cascade,
  kind text not null check (kind in ('approve_ship', 'approve_approach', 'approve_prod_apply', 'choose_option', 'clarify')),
  title text not null default '',
  summary text,
  options jsonb not null default '[]' check (jsonb_typeof(options) = 'array'),
  risk_class text,
  artifact jsonb,
  status text not null default 'pending'
    check (status in ('pending', 'approved', 'rejected', 'needs_changes', 'done', 'superseded', 'expired')),
  chosen_option text,
  decision_note text,
  decided_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now(),
  decided_at timestamptz
);
create index if not exists dev_decisions_created on public.dev_decisions (created_at desc);

create table if not exists public.deploy_log (
  id uuid primary key default gen_random_uuid(),
  deployed_at timestamptz not null default now(),
  from_sha text,
  to_sha text,
  release_subject text,
  shipped_items jsonb not null default '[]',
  gate_summary jsonb,
  status text not null default 'deployed',
  rolled_back_at timestamptz
);
create index if not exists deploy_log_deployed on public.deploy_log (deployed_at desc);

create table if not exists public.triage_runs (
  id uuid primary key default gen_random_uuid(),
  ran_at timestamptz not null default now(),
  voc_triaged integer not null default 0,
  error_clusters integer not null default 0,
  queued_total integer not null default 0,
  summary jsonb
);
create index if not exists triage_runs_ran on public.triage_runs (ran_at desc);

create table if not exists public.marketing_tasks (
  id uuid primary key default gen_random_uuid(),
  type text,
  cluster text,
  title text not null default '',
  intent text,
  role text,
  brief text,
  ice numeric,
  status text not null default 'queued'
    check (status in ('queued', 'assigned', 'producing', 'review', 'approved', 'published')),
  updated_at timestamptz not null default now()
);

create table if not exists public.blog_requests (
  id uuid primary key default gen_random_uuid(),
  keyword text not null check (char_length(btrim(keyword)) between 1 and 200),
  angle text check (char_length(angle) <= 2000),
  style text not null default 'cinematic' check (style in ('cinematic', 'illustration')),
  status text not null default 'requested'
    check (status in ('suggested', 'requested', 'researching', 'review', 'approved', 'published', 'rejected')),
  reason text,
  source_url text,
  title text,
  slug text,
  image_url text,
  requested_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index if not exists blog_requests_created on public.blog_requests (created_at desc);

do $$
declare
  t text;
begin
  foreach t in array array['dev_queue', 'dev_decisions', 'deploy_log', 'triage_runs', 'marketing_tasks', 'blog_requests'] loop
    execute format('alter table public.%I enable row level security', t);
    execute format('revoke all on public.%I from public, anon, authenticated', t);
    execute format('grant all on public.%I to service_role', t);
    if t <> 'blog_requests' then
      execute format('grant select on public.%I to authenticated', t);
      execute format('drop policy if exists %I on public.%I', t || '_operators', t);
      execute format('create policy %I on public.%I for select to authenticated using (public.am_i_app_admin())',
                     t || '_operators', t);
    end if;
  end loop;
end $$;
grant usage on sequence public.dev_queue_seq_seq to service_role;

create or replace function public.set_dev_queue_status(p_id uuid, p_status text) returns boolean
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  perform public.require_app_operator();
  if p_status is null or p_status not in ('queued', 'in_progress', 'shipped', 'dismissed') then
    raise exception '알 수 없는 상태입니다' using errcode = '22023';
  end if;
  update public.dev_queue set status = p_status, updated_at = now() where id = p_id;
  return found;
end $$;

-- Sends an item to automated development: it counts as a real problem, waiting in the queue.
create or replace function public.promote_dev_queue_item(p_id uuid) returns boolean
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  perform public.require_app_operator();
  update public.dev_queue set ai_verdict = 'real', status = 'queued', updated_at = now() where id = p_id;
  return found;
end $$;

create or replace function public.approve_dev_queue_item(p_id uuid) returns boolean
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  perform public.require_app_operator();
  update public.dev_queue set approved_at = now(), approved_by = auth.uid(), updated_at = now()
   where id = p_id and needs_approval;
  if not found then
    raise exception '승인을 기다리는 항목이 아닙니다' using errcode = '22023';
  end if;
  return true;
end $$;

-- Only an open decision (pending or sent back for changes) is decided; an option is
-- required for choose_option approvals and a note for a request of changes.
create or replace function public.decide_decision(p_id uuid, p_status text, p_note text default null,
                                                  p_chosen_option text default null) returns boolean
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  v_decision public.dev_decisions;
  v_note text := nullif(btrim(coalesce(p_note, '')), '');
  v_option text := nullif(btrim(coalesce(p_chosen_option, '')), '');
begin
  perform public.require_app_operator();
  if p_status is null or p_status not in ('approved', 'rejected', 'needs_changes') then
    raise exception '알 수 없는 결정입니다' using errcode = '22023';
  end if;
  select * into v_decision from public.dev_decisions where id = p_id for update;
  if not found then
    raise exception '결정을 찾을 수 없습니다' using errcode = 'P0002';
  end if;
  if v_decision.status not in ('pending', 'needs_changes') then
    raise exception '이미 처리된 결정입니다' using errcode = '22023';
  end if;
  if p_status = 'needs_changes' and v_note is null then
    raise exception '수정 요청에는 메모가 필요합니다' using errcode = '22023';
  end if;
  if v_decision.kind = 'choose_option' and p_status = 'approved' then
    if v_option is null or not exists (select 1 from jsonb_array_elements(v_decision.options) o where o ->> 'key' = v_option) then
      raise exception '옵션을 골라 주세요' using errcode = '22023';
    end if;
  end if;
  update public.dev_decisions
     set status = p_status, decision_note = coalesce(v_note, decision_note),
         chosen_option = coalesce(v_option, chosen_option), decided_at = now(), decided_by = auth.uid()
   where id = p_id;
  return true;
end $$;

create or replace function public.admin_list_voc()
returns table (id uuid, type text, title text, body text, reporter uuid, reporter_name text,
               reporter_email text, status text, created_at timestamptz)
language plpgsql stable security definer set search_path = public, pg_temp as $$
begin
  perform public.require_app_operator();
  return query
  select v.id, v.type, v.title, v.body, v.reporter, public.user_display_name(u.raw_user_meta_data), u.email,
         v.status, v.created_at
    from public.voc_entries v left join auth.users u on u.id = v.reporter
   order by v.created_at desc
   limit 500;
end $$;

create or replace function public.set_voc_status(p_id uuid, p_status text) returns boolean
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  perform public.require_app_operator();
  if p_status is null or p_status not in ('new', 'triaged', 'in_progress', 'shipped', 'declined') then
    raise exception '알 수 없는 상태입니다' using errcode = '22023';
  end if;
  update public.voc_entries set status = p_status where id = p_id;
  return found;
end $$;

create or replace function public.admin_list_blog_requests()
returns setof public.blog_requests
language plpgsql stable security definer set search_path = public, pg_temp as $$
begin
  perform public.require_app_operator();
  return query select * from public.blog_requests b order by b.created_at desc limit 500;
end $$;

create or replace function public.blog_request_create(p_keyword text, p_angle text, p_style text) returns text
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  v_id uuid;
begin
  perform public.require_app_operator();
  if char_length(btrim(coalesce(p_keyword, ''))) not between 1 and 200 then
    raise exception '키워드는 1~200자로 입력하세요' using errcode = '22023';
  end if;
  if coalesce(p_style, '') not in ('cinematic', 'illustration') then
    raise exception '알 수 없는 스타일입니다' using errcode = '22023';
  end if;
  insert into public.blog_requests (keyword, angle, style, requested_by)
    values (btrim(p_keyword), nullif(btrim(coalesce(p_angle, '')), ''), p_style, auth.uid())
    returning id into v_id;
  return v_id::text;
end $$;

create or replace function public.blog_request_set_status(p_id uuid, p_status text) returns boolean
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  perform public.require_app_operator();
  if p_status is null or p_status not in ('suggested', 'requested', 'researching', 'review', 'approved', 'published', 'rejected') then
    raise exception '알 수 없는 상태입니다' using errcode = '22023';
  end if;
  update public.blog_requests set status = p_status, updated_at = now() where id = p_id;
  return found;
end $$;

-- Functions anon may run outside the system catalogue, each reviewed: harmless, or refusing
-- anon itself. The database test compares the catalogue with this list.
create or replace function public.reviewed_anon_functions() returns text[]
language sql immutable set search_path = public, pg_temp as $$
  select array[
    'auth.email()', 'auth.jwt()', 'auth.role()', 'auth.uid()',
    -- Guest links: each takes the link's token and refuses anything else.
    'external_add_markup_comment(text,uuid,text)', 'external_attach_issue_photo(text,text,text)',
    'external_attach_submittal(text,text,text)', 'external_get_markup_comments(text,uuid)',
    'external_get_rfq(text)', 'external_respond_issue(text,text)', 'external_respond_rfi(text,text)',
    'external_respond_submittal(text,text,text)', 'external_submit_quote(text,jsonb,text)',
    'realtime.topic_allows(text,boolean,text)', 'realtime_can_join(text)', 'realtime_can_send(text)',
    'realtime_send_events(text)', 'redeem_external_token(text)',
    'storage.extension(text)', 'storage.filename(text)', 'storage.foldername(text)'
  ]
$$;

-- Security-definer functions anon may run (PUBLIC's grants included) that nobody has reviewed.
create or replace function public.public_security_definer_exposure() returns integer
language sql stable security definer set search_path = public, pg_temp as $$
  select count(*)::integer
    from pg_proc p join pg_namespace n on n.oid = p.pronamespace
   where p.prosecdef and n.nspname not in ('pg_catalog', 'information_schema')
     and has_function_privilege('anon', p.oid, 'execute')
     and not (p.oid::regprocedure::text = any (public.reviewed_anon_functions()))
$$;

create or replace function public.admin_overview() returns jsonb
language plpgsql stable security definer set search_path = public, pg_temp as $$
begin
  perform public.require_app_operator();
  return jsonb_build_object(
    'users_total', (select count(*) from auth.users),
    'users_7d', (select count(*) from auth.users where created_at > now() - interval '7 days'),
    'projects_total', (select count(*) from public.projects),
    'voc_total', (select count(*) from public.voc_entries),
    'voc_by_status', coalesce((select jsonb_object_agg(status, n) from
                     (select status, count(*) n from public.voc_entries group by status) s), '{}'),
    'error_total', (select count(*) from public.error_logs),
    'error_24h_occ', (select coalesce(sum(count), 0) from public.error_logs where last_seen > now() - interval '24 hours'),
    'dev_queue_open', (select count(*) from public.dev_queue where status in ('queued', 'in_progress')),
    'dev_queue_by_status', coalesce((select jsonb_object_agg(status, n) from
                           (select status, count(*) n from public.dev_queue group by status) s), '{}'),
    'last_triage', (select jsonb_build_object('queued_total', r.queued_total, 'ran_at', r.ran_at)
                      from public.triage_runs r order by r.ran_at desc limit 1),
    'public_security_definer_exposure', public.public_security_definer_exposure());
end $$;

-- Queues each new feedback entry and each error cluster once, without a verdict (nothing here
-- judges them); outside pipeline agents give verdicts with the service key.
create or replace function public.run_triage(p_ran_by text default 'server') returns uuid
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  v_voc integer;
  v_errors integer;
  v_run uuid;
begin
  perform pg_advisory_xact_lock(hashtext('norvane:run_triage'));
  with queued as (
    insert into public.dev_queue (source, ref, title, rationale)
    select 'voc', v.id::text, v.title, nullif(left(v.body, 2000), '')
      from public.voc_entries v
     where v.status = 'new'
    on conflict (source, ref) do nothing
    returning ref
  ), marked as (
    update public.voc_entries v set status = 'triaged' from queued q where v.id::text = q.ref
  )
  select count(*) into v_voc from queued;
  with queued as (
    insert into public.dev_queue (source, ref, title, cluster_count)
    select 'error', e.fingerprint, left(e.message, 300), e.count from public.error_logs e
    on conflict (source, ref) do nothing
    returning 1
  )
  select count(*) into v_errors from queued;
  insert into public.triage_runs (voc_triaged, error_clusters, queued_total, summary)
    values (v_voc, v_errors, v_voc + v_errors, jsonb_build_object('ran_by', p_ran_by, 'window_hours', 24))
    returning id into v_run;
  return v_run;
end $$;

-- The server's daily job: every server asks hourly, the lock and the last run let one go.
create or replace function public.run_triage_if_due() returns boolean
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  if not pg_try_advisory_xact_lock(hashtext('norvane:run_triage_if_due')) then
    return false;
  end if;
  if exists (select 1 from public.triage_runs where ran_at > now() - interval '24 hours') then
    return false;
  end if;
  perform public.run_triage('server');
  return true;
end $$;

revoke execute on function public.reviewed_anon_functions(), public.public_security_definer_exposure(),
  public.run_triage(text), public.run_triage_if_due() from public, anon, authenticated;
grant execute on function public.run_triage(text), public.run_triage_if_due(),
  public.reviewed_anon_functions(), public.public_security_definer_exposure() to service_role;

revoke execute on function public.set_dev_queue_status(uuid, text), public.promote_dev_queue_item(uuid),
  public.approve_dev_queue_item(uuid), public.decide_decision(uuid, text, text, text),
  public.admin_list_voc(), public.set_voc_status(uuid, text), public.admin_list_blog_requests(),
  public.blog_request_create(text, text, text), public.blog_request_set_status(uuid, text),
  public.admin_overview()
  from public, anon;
grant execute on function public.set_dev_queue_status(uuid, text), public.promote_dev_queue_item(uuid),
  public.approve_dev_queue_item(uuid), public.decide_decision(uuid, text, text, text),
  public.admin_list_voc(), public.set_voc_status(uuid, text), public.admin_list_blog_requests(),
  public.blog_request_create(text, text, text), public.blog_request_set_status(uuid, text),
  public.admin_overview()
  to authenticated;
