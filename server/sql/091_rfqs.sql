-- Requests for quotation of a project: material lines, target suppliers, quotes with their
-- unit prices, attached drawings with comment threads, and an activity log the server keeps.
-- Quotes, activity and comments are written only by the procedures below.

alter table public.record_counters drop constraint if exists record_counters_kind_check;
alter table public.record_counters add constraint record_counters_kind_check
  check (kind in ('issue', 'rfi', 'submittal', 'changeOrder', 'rfq'));
alter table public.workflow_transitions drop constraint if exists workflow_transitions_family_check;
alter table public.workflow_transitions add constraint workflow_transitions_family_check
  check (family in ('issue', 'rfi', 'submittal', 'changeOrder', 'rfq'));

insert into public.workflow_transitions (family, from_status, to_status, activity_kind, via) values
  ('rfq', 'draft', 'sent', 'status', null),
  ('rfq', 'sent', 'awarded', 'awarded', 'award_quote'),
  ('rfq', 'sent', 'void', 'status', null),
  ('rfq', 'awarded', 'closed', 'status', null),
  ('rfq', 'awarded', 'void', 'status', null)
on conflict (family, from_status, to_status) do update
  set activity_kind = excluded.activity_kind, via = excluded.via;

create table if not exists public.rfqs (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects (id) on delete cascade,
  number integer not null,
  title text not null check (btrim(title) <> '' and char_length(title) <= 300),
  notes text check (char_length(notes) <= 10000),
  due_date date,
  status text not null default 'draft' check (status in ('draft', 'sent', 'awarded', 'closed', 'void')),
  created_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  unique (project_id, number)
);

create table if not exists public.rfq_lines (
  id uuid primary key default gen_random_uuid(),
  rfq_id uuid not null references public.rfqs (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  material_name text not null check (btrim(material_name) <> '' and char_length(material_name) <= 500),
  qty numeric check (qty is null or qty >= 0),
  unit text check (char_length(unit) <= 50),
  notes text check (char_length(notes) <= 2000),
  sort_order integer not null default 0,
  created_at timestamptz not null default now()
);
create index if not exists rfq_lines_rfq on public.rfq_lines (rfq_id, sort_order);

create table if not exists public.rfq_suppliers (
  id uuid primary key default gen_random_uuid(),
  rfq_id uuid not null references public.rfqs (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  name text not null check (btrim(name) <> '' and char_length(name) <= 300),
  contact_email text check (char_length(contact_email) <= 320),
  contact_phone text check (char_length(contact_phone) <= 50),
  created_at timestamptz not null default clock_timestamp()
);
create index if not exists rfq_suppliers_rfq on public.rfq_suppliers (rfq_id, created_at);

create table if not exists public.rfq_activity (
  id uuid primary key default gen_random_uuid(),
  rfq_id uuid not null references public.rfqs (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  kind text not null,
  from_val text,
  to_val text,
  actor uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default clock_timestamp()
);
create index if not exists rfq_activity_rfq on public.rfq_activity (rfq_id, created_at);

create table if not exists public.quotes (
  id uuid primary key default gen_random_uuid(),
  rfq_id uuid not null references public.rfqs (id) on delete cascade,
  supplier_id uuid not null references public.rfq_suppliers (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  total_amount numeric,
  valid_until date,
  note text,
  is_awarded boolean not null default false,
  created_at timestamptz not null default clock_timestamp(),
  unique (rfq_id, supplier_id)
);
create unique index if not exists quotes_one_awarded on public.quotes (rfq_id) where is_awarded;

create table if not exists public.quote_lines (
  quote_id uuid not null references public.quotes (id) on delete cascade,
  rfq_line_id uuid not null references public.rfq_lines (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  unit_price numeric not null check (unit_price >= 0),
  primary key (quote_id, rfq_line_id)
);

create table if not exists public.rfq_attachments (
  id uuid primary key default gen_random_uuid(),
  rfq_id uuid not null references public.rfqs (id) on delete cascade,
  sheet_id uuid not null references public.sheets (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  caption text check (char_length(caption) <= 500),
  created_at timestamptz not null default clock_timestamp(),
  unique (rfq_id, sheet_id)
);

alter table public.external_tokens add column if not exists supplier_id uuid references public.rfq_suppliers (id) on delete cascade;

create table if not exists public.markup_comments (
  id uuid primary key default gen_random_uuid(),
  rfq_id uuid not null references public.rfqs (id) on delete cascade,
  sheet_id uuid not null references public.sheets (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  author uuid references auth.users (id) on delete set null,
  ext_email text,
  -- The guest link a supplier's comment came through; guests see only their supplier's.
  ext_token_id uuid references public.external_tokens (id) on delete set null,
  body text not null check (char_length(btrim(body)) between 1 and 4000),
  created_at timestamptz not null default clock_timestamp()
);
create index if not exists markup_comments_thread on public.markup_comments (rfq_id, sheet_id, created_at);

-- Lines, suppliers and attachments take their RFQ's project and fresh server columns; lines and
-- suppliers only while the RFQ is a draft, drawings while it is a draft or sent, and only the
-- project's own sheets.
create or replace function public.rfq_child_before_insert() returns trigger
language plpgsql set search_path = public, pg_temp as $$
declare
  v_rfq public.rfqs;
begin
  select * into v_rfq from public.rfqs r where r.id = new.rfq_id;
  if not found then
    raise exception 'rfq not found' using errcode = '23503';
  end if;
  new.id := gen_random_uuid();
  new.project_id := v_rfq.project_id;
  new.created_at := clock_timestamp();
  if tg_table_name = 'rfq_attachments' then
    if v_rfq.status not in ('draft', 'sent') then
      raise exception 'drawings are attached to a draft or sent request only' using errcode = '42501';
    end if;
    if not exists (select 1 from public.sheets s where s.id = new.sheet_id and s.project_id = v_rfq.project_id) then
      raise exception 'the sheet is not a drawing of this project' using errcode = '22023';
    end if;
  elsif v_rfq.status <> 'draft' then
    raise exception 'rfqNotDraft' using errcode = '42501';
  end if;
  return new;
end $$;

drop trigger if exists rfq_lines_before_insert on public.rfq_lines;
create trigger rfq_lines_before_insert before insert on public.rfq_lines
  for each row execute function public.rfq_child_before_insert();
drop trigger if exists rfq_suppliers_before_insert on public.rfq_suppliers;
create trigger rfq_suppliers_before_insert before insert on public.rfq_suppliers
  for each row execute function public.rfq_child_before_insert();
drop trigger if exists rfq_attachments_before_insert on public.rfq_attachments;
create trigger rfq_attachments_before_insert before insert on public.rfq_attachments
  for each row execute function public.rfq_child_before_insert();

create or replace function public.rfqs_before_update() returns trigger
language plpgsql set search_path = public, pg_temp as $$
begin
  new.updated_at := now();
  return new;
end $$;
drop trigger if exists rfqs_before_update on public.rfqs;
create trigger rfqs_before_update before update on public.rfqs
  for each row execute function public.rfqs_before_update();

-- A deleted request takes its guest links with it.
create or replace function public.rfqs_after_delete() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  delete from public.external_tokens t where t.target_kind = 'rfq' and t.target_id = old.id;
  return null;
end $$;
drop trigger if exists rfqs_after_delete on public.rfqs;
create trigger rfqs_after_delete after delete on public.rfqs
  for each row execute function public.rfqs_after_delete();

create or replace function public.rfq_status_of(p_rfq uuid) returns text
language sql stable security definer set search_path = public, pg_temp as $$
  select r.status from public.rfqs r where r.id = p_rfq
$$;

alter table public.rfqs enable row level security;
alter table public.rfq_lines enable row level security;
alter table public.rfq_suppliers enable row level security;
alter table public.rfq_activity enable row level security;
alter table public.quotes enable row level security;
alter table public.quote_lines enable row level security;
alter table public.rfq_attachments enable row level security;
alter table public.markup_comments enable row level security;

drop policy if exists rfqs_read on public.rfqs;
create policy rfqs_read on public.rfqs for select to authenticated using (public.has_project_permission(project_id, 'view'));
drop policy if exists rfqs_update on public.rfqs;
create policy rfqs_update on public.rfqs for update to authenticated
  using (public.has_project_permission(project_id, 'uploadSheets') and status = 'draft')
  with check (public.has_project_permission(project_id, 'uploadSheets') and status = 'draft');
drop policy if exists rfqs_delete on public.rfqs;
create policy rfqs_delete on public.rfqs for delete to authenticated using (public.has_project_permission(project_id, 'deleteProject'));

do $$
declare
  v_table text;
begin
  foreach v_table in array array['rfq_lines', 'rfq_suppliers', 'rfq_activity', 'quotes', 'quote_lines',
                                 'rfq_attachments', 'markup_comments'] loop
    execute format('drop policy if exists %I on public.%I', v_table || '_read', v_table);
    execute format('create policy %I on public.%I for select to authenticated using (public.has_project_permission(project_id, ''view''))',
                   v_table || '_read', v_table);
  end loop;
  foreach v_table in array array['rfq_lines', 'rfq_suppliers'] loop
    execute format('drop policy if exists %I on public.%I', v_table || '_insert', v_table);
    execute format('create policy %I on public.%I for insert to authenticated with check (public.has_project_permission(project_id, ''uploadSheets''))',
                   v_table || '_insert', v_table);
    execute format('drop policy if exists %I on public.%I', v_table || '_delete', v_table);
    execute format('create policy %I on public.%I for delete to authenticated using (public.has_project_permission(project_id, ''uploadSheets'') and public.rfq_status_of(rfq_id) = ''draft'')',
                   v_table || '_delete', v_table);
  end loop;
end $$;
drop policy if exists rfq_attachments_insert on public.rfq_attachments;
create policy rfq_attachments_insert on public.rfq_attachments for insert to authenticated
  with check (public.has_project_permission(project_id, 'uploadSheets'));
drop policy if exists rfq_attachments_delete on public.rfq_attachments;
create policy rfq_attachments_delete on public.rfq_attachments for delete to authenticated
  using (public.has_project_permission(project_id, 'uploadSheets') and public.rfq_status_of(rfq_id) in ('draft', 'sent'));

revoke all on public.rfqs, public.rfq_lines, public.rfq_suppliers, public.rfq_activity, public.quotes, public.quote_lines,
  public.rfq_attachments, public.markup_comments from public, anon, authenticated;
grant select, delete on public.rfqs to authenticated;
grant update (title, notes, due_date) on public.rfqs to authenticated;
grant select, insert, delete on public.rfq_lines, public.rfq_suppliers, public.rfq_attachments to authenticated;
grant select on public.rfq_activity, public.quotes, public.quote_lines, public.markup_comments to authenticated;
grant all on public.rfqs, public.rfq_lines, public.rfq_suppliers, public.rfq_activity, public.quotes, public.quote_lines,
  public.rfq_attachments, public.markup_comments to service_role;

select realtime.enable_capture('public.markup_comments');

create or replace function public.log_rfq_activity(p_rfq public.rfqs, p_kind text, p_from text, p_to text) returns void
language sql volatile security definer set search_path = public, pg_temp as $$
  insert into public.rfq_activity (rfq_id, project_id, kind, from_val, to_val, actor)
  values (p_rfq.id, p_rfq.project_id, p_kind, p_from, p_to, auth.uid())
$$;

-- A JSON number that is finite and at least zero, or an error naming what it is for.
create or replace function public.checked_amount(p_value jsonb, p_what text) returns numeric
language plpgsql immutable as $$
begin
  if p_value is null or jsonb_typeof(p_value) <> 'number' or (p_value #>> '{}')::numeric < 0 then
    raise exception '% must be a finite number of at least 0', p_what using errcode = '22023';
  end if;
  return (p_value #>> '{}')::numeric;
end $$;

create or replace function public.writable_rfq(p_rfq uuid) returns public.rfqs
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_rfq public.rfqs;
begin
  select * into v_rfq from public.rfqs r where r.id = p_rfq for update;
  if not found or not public.has_project_permission(v_rfq.project_id, 'view') then
    raise exception 'rfq not found' using errcode = 'P0002';
  end if;
  if not public.has_project_permission(v_rfq.project_id, 'uploadSheets') then
    raise exception '견적요청을 편집할 권한이 없습니다' using errcode = '42501';
  end if;
  return v_rfq;
end $$;

create or replace function public.create_rfq(
  p_project uuid, p_title text, p_notes text default null, p_due_date date default null,
  p_lines jsonb default '[]', p_suppliers jsonb default '[]'
) returns jsonb
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  c_max_lines constant integer := 500;
  c_max_suppliers constant integer := 100;
  v_rfq public.rfqs;
  v_item jsonb;
  v_index integer := 0;
begin
  if not public.has_project_permission(p_project, 'view') then
    raise exception 'project not found' using errcode = 'P0002';
  end if;
  if not public.has_project_permission(p_project, 'uploadSheets') then
    raise exception '견적요청을 만들 권한이 없습니다' using errcode = '42501';
  end if;
  if btrim(coalesce(p_title, '')) = '' then
    raise exception 'the title is empty' using errcode = '22023';
  end if;
  if jsonb_typeof(coalesce(p_lines, '[]')) <> 'array' or jsonb_typeof(coalesce(p_suppliers, '[]')) <> 'array' then
    raise exception 'lines and suppliers are lists' using errcode = '22023';
  end if;
  if jsonb_array_length(coalesce(p_lines, '[]')) > c_max_lines or jsonb_array_length(coalesce(p_suppliers, '[]')) > c_max_suppliers then
    raise exception 'at most % lines and % suppliers', c_max_lines, c_max_suppliers using errcode = '22023';
  end if;
  insert into public.rfqs (project_id, number, title, notes, due_date, created_by)
  values (p_project, public.next_record_number(p_project, 'rfq'), btrim(p_title), nullif(btrim(p_notes), ''), p_due_date, auth.uid())
  returning * into v_rfq;
  for v_item in select * from jsonb_array_elements(coalesce(p_lines, '[]')) loop
    if jsonb_typeof(v_item) <> 'object' or btrim(coalesce(v_item ->> 'material_name', '')) = '' then
      raise exception 'a line needs its material name' using errcode = '22023';
    end if;
    insert into public.rfq_lines (rfq_id, project_id, material_name, qty, unit, notes, sort_order)
    values (v_rfq.id, v_rfq.project_id, btrim(v_item ->> 'material_name'),
            case when v_item -> 'qty' is null or v_item -> 'qty' = 'null' then null
                 else public.checked_amount(v_item -> 'qty', 'a quantity') end,
            nullif(btrim(v_item ->> 'unit'), ''), nullif(btrim(v_item ->> 'notes'), ''), v_index);
    v_index := v_index + 1;
  end loop;
  for v_item in select * from jsonb_array_elements(coalesce(p_suppliers, '[]')) loop
    if jsonb_typeof(v_item) <> 'object' or btrim(coalesce(v_item ->> 'name', '')) = '' then
      raise exception 'a supplier needs its name' using errcode = '22023';
    end if;
    insert into public.rfq_suppliers (rfq_id, project_id, name, contact_email, contact_phone)
    values (v_rfq.id, v_rfq.project_id, btrim(v_item ->> 'name'), nullif(btrim(v_item ->> 'contact_email'), ''),
            nullif(btrim(v_item ->> 'contact_phone'), ''));
  end loop;
  perform public.log_rfq_activity(v_rfq, 'created', null, 'draft');
  return jsonb_build_object('id', v_rfq.id, 'number', v_rfq.number);
end $$;

create or replace function public.set_rfq_status(p_rfq_id uuid, p_new_status text, p_expected text default null) returns void
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_rfq public.rfqs;
  v_kind text;
begin
  select * into v_rfq from public.rfqs r where r.id = p_rfq_id for update;
  if not found or not public.has_project_permission(v_rfq.project_id, 'view') then
    raise exception 'rfq not found' using errcode = 'P0002';
  end if;
  v_kind := public.check_workflow_transition('rfq', v_rfq.status, p_new_status, p_expected,
                                             public.has_project_permission(v_rfq.project_id, 'uploadSheets'));
  update public.rfqs r set status = p_new_status where r.id = v_rfq.id;
  perform public.log_rfq_activity(v_rfq, v_kind, v_rfq.status, p_new_status);
end $$;

-- One supplier's quote for a request: its lines replace the earlier ones, and the total is
-- the sum of unit price × the line's own quantity (null when that is 0). Both the members'
-- and the guests' submissions end here.
create or replace function public.store_quote(
  p_rfq public.rfqs, p_supplier uuid, p_lines jsonb, p_valid_until date, p_note text, p_kind text
) returns jsonb
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_quote public.quotes;
  v_item jsonb;
  v_line uuid;
  v_total numeric;
begin
  if not exists (select 1 from public.rfq_suppliers s where s.id = p_supplier and s.rfq_id = p_rfq.id) then
    raise exception 'the supplier is not a target of this request' using errcode = '22023';
  end if;
  if jsonb_typeof(coalesce(p_lines, '[]')) <> 'array' or jsonb_array_length(coalesce(p_lines, '[]')) > 500 then
    raise exception 'quote lines are a list of at most 500' using errcode = '22023';
  end if;
  if char_length(p_note) > 2000 then
    raise exception 'the note is longer than 2000 characters' using errcode = '22023';
  end if;
  insert into public.quotes (rfq_id, supplier_id, project_id, valid_until, note)
  values (p_rfq.id, p_supplier, p_rfq.project_id, p_valid_until, nullif(btrim(p_note), ''))
  on conflict (rfq_id, supplier_id) do update set valid_until = excluded.valid_until, note = excluded.note
  returning * into v_quote;
  delete from public.quote_lines q where q.quote_id = v_quote.id;
  for v_item in select * from jsonb_array_elements(coalesce(p_lines, '[]')) loop
    v_line := case when jsonb_typeof(v_item) = 'object' and (v_item ->> 'rfq_line_id') ~ '^[0-9a-fA-F-]{36}$'
                   then (v_item ->> 'rfq_line_id')::uuid end;
    if v_line is null or not exists (select 1 from public.rfq_lines l where l.id = v_line and l.rfq_id = p_rfq.id) then
      raise exception 'a quote line is not a line of this request' using errcode = '22023';
    end if;
    insert into public.quote_lines (quote_id, rfq_line_id, project_id, unit_price)
    values (v_quote.id, v_line, p_rfq.project_id, public.checked_amount(v_item -> 'unit_price', 'a unit price'))
    on conflict (quote_id, rfq_line_id) do nothing;
    if not found then
      raise exception 'a line is priced twice' using errcode = '22023';
    end if;
  end loop;
  select nullif(coalesce(sum(q.unit_price * coalesce(l.qty, 0)), 0), 0) into v_total
    from public.quote_lines q join public.rfq_lines l on l.id = q.rfq_line_id where q.quote_id = v_quote.id;
  update public.quotes q set total_amount = v_total where q.id = v_quote.id returning * into v_quote;
  perform public.log_rfq_activity(p_rfq, p_kind, null, (select s.name from public.rfq_suppliers s where s.id = p_supplier));
  return jsonb_build_object('id', v_quote.id, 'total_amount', v_quote.total_amount);
end $$;

create or replace function public.submit_quote(
  p_rfq uuid, p_supplier uuid, p_total numeric default null, p_valid_until date default null,
  p_note text default null, p_lines jsonb default '[]'
) returns jsonb
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_rfq public.rfqs := public.writable_rfq(p_rfq);
begin
  -- p_total is the client's own sum; the stored total is recomputed from the lines.
  if v_rfq.status not in ('sent', 'awarded') then
    raise exception 'quotes are entered while the request is sent or awarded' using errcode = '22023';
  end if;
  return public.store_quote(v_rfq, p_supplier, p_lines, p_valid_until, p_note, 'quote');
end $$;

create or replace function public.award_quote(p_quote_id uuid) returns jsonb
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_quote public.quotes;
  v_rfq public.rfqs;
begin
  select * into v_quote from public.quotes q where q.id = p_quote_id;
  if not found then
    raise exception 'quote not found' using errcode = 'P0002';
  end if;
  v_rfq := public.writable_rfq(v_quote.rfq_id);
  if v_rfq.status = 'sent' then
    perform public.check_workflow_transition('rfq', 'sent', 'awarded', null, true, 'award_quote');
    update public.rfqs r set status = 'awarded' where r.id = v_rfq.id;
    perform public.log_rfq_activity(v_rfq, 'awarded', 'sent', 'awarded');
  elsif v_rfq.status <> 'awarded' then
    raise exception '허용되지 않은 상태 전이입니다 (% → awarded)', v_rfq.status using errcode = '22023';
  end if;
  update public.quotes q set is_awarded = false where q.rfq_id = v_rfq.id and q.is_awarded and q.id <> v_quote.id;
  update public.quotes q set is_awarded = true where q.id = v_quote.id;
  perform public.log_rfq_activity(v_rfq, 'award', null, (select s.name from public.rfq_suppliers s where s.id = v_quote.supplier_id));
  return jsonb_build_object('id', v_quote.id, 'rfq_id', v_rfq.id, 'status', 'awarded');
end $$;

create or replace function public.attached_rfq_sheet(p_rfq uuid, p_sheet uuid) returns void
language plpgsql stable security definer set search_path = public, pg_temp as $$
begin
  if not exists (select 1 from public.rfq_attachments a where a.rfq_id = p_rfq and a.sheet_id = p_sheet) then
    raise exception 'the drawing is not attached to this request' using errcode = '22023';
  end if;
end $$;

create or replace function public.add_markup_comment(p_rfq_id uuid, p_sheet_id uuid, p_body text) returns jsonb
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_rfq public.rfqs := public.writable_rfq(p_rfq_id);
  v_id uuid;
begin
  perform public.attached_rfq_sheet(v_rfq.id, p_sheet_id);
  if char_length(btrim(coalesce(p_body, ''))) not between 1 and 4000 then
    raise exception 'a comment has 1 to 4000 characters' using errcode = '22023';
  end if;
  insert into public.markup_comments (rfq_id, sheet_id, project_id, author, body)
  values (v_rfq.id, p_sheet_id, v_rfq.project_id, auth.uid(), btrim(p_body))
  returning id into v_id;
  return jsonb_build_object('id', v_id);
end $$;

revoke execute on function public.rfq_child_before_insert(), public.rfqs_before_update(), public.rfqs_after_delete(),
  public.log_rfq_activity(public.rfqs, text, text, text), public.checked_amount(jsonb, text), public.writable_rfq(uuid),
  public.store_quote(public.rfqs, uuid, jsonb, date, text, text), public.attached_rfq_sheet(uuid, uuid),
  public.rfq_status_of(uuid)
  from public, anon, authenticated;
grant execute on function public.rfq_status_of(uuid) to authenticated;
revoke execute on function public.create_rfq(uuid, text, text, date, jsonb, jsonb), public.set_rfq_status(uuid, text, text),
  public.submit_quote(uuid, uuid, numeric, date, text, jsonb), public.award_quote(uuid),
  public.add_markup_comment(uuid, uuid, text) from public, anon;
grant execute on function public.create_rfq(uuid, text, text, date, jsonb, jsonb), public.set_rfq_status(uuid, text, text),
  public.submit_quote(uuid, uuid, numeric, date, text, jsonb), public.award_quote(uuid),
  public.add_markup_comment(uuid, uuid, text) to authenticated, service_role;
