-- Field sets of inspection and survey logs: the fields an entry records, their input kinds
-- and report labels. Built-in sets (no organisation) are read by every signed-in user, an
-- organisation's own by its members; only the service role writes them.

create table if not exists public.inspection_field_sets (
  id uuid primary key default gen_random_uuid(),
  org_id uuid references public.orgs (id) on delete cascade,
  set_key text not null check (set_key ~ '^[a-z0-9_]{1,60}$'),
  name text not null,
  group_field_key text,
  sort_order integer not null default 0,
  created_at timestamptz not null default now(),
  unique nulls not distinct (org_id, set_key)
);

create table if not exists public.inspection_field_defs (
  id uuid primary key default gen_random_uuid(),
  set_id uuid not null references public.inspection_field_sets (id) on delete cascade,
  field_key text not null check (field_key ~ '^[a-z0-9_]{1,60}$'),
  label text not null,
  input_type text not null default 'select' check (input_type in ('select', 'number', 'bool', 'text')),
  unit text,
  input_unit text,
  input_scale numeric not null default 1,
  options jsonb not null default '[]'::jsonb check (jsonb_typeof(options) = 'array'),
  required boolean not null default false,
  surfaces jsonb not null default '["report"]'::jsonb check (jsonb_typeof(surfaces) = 'array'),
  report_label text,
  sort_order integer not null default 0,
  default_value jsonb,
  unique (set_id, field_key)
);
create index if not exists inspection_field_defs_set on public.inspection_field_defs (set_id, sort_order);

alter table public.inspection_field_sets enable row level security;
alter table public.inspection_field_defs enable row level security;

drop policy if exists inspection_field_sets_read on public.inspection_field_sets;
create policy inspection_field_sets_read on public.inspection_field_sets for select to authenticated
  using (org_id is null or public.org_role_of(org_id) is not null);
drop policy if exists inspection_field_defs_read on public.inspection_field_defs;
create policy inspection_field_defs_read on public.inspection_field_defs for select to authenticated
  using (exists (select 1 from public.inspection_field_sets s where s.id = set_id));

revoke all on public.inspection_field_sets, public.inspection_field_defs from public, anon, authenticated;
grant select on public.inspection_field_sets, public.inspection_field_defs to authenticated;
grant all on public.inspection_field_sets, public.inspection_field_defs to service_role;

-- The built-in crack survey.
insert into public.inspection_field_sets (org_id, set_key, name, sort_order)
values (null, 'crack_survey', '균열조사', 0)
on conflict (org_id, set_key) do nothing;

insert into public.inspection_field_defs
  (set_id, field_key, label, input_type, unit, input_unit, input_scale, options, required, surfaces, report_label, sort_order, default_value)
select s.id, d.field_key, d.label, d.input_type, d.unit, d.input_unit, d.input_scale, d.options::jsonb, d.required,
       d.surfaces::jsonb, d.report_label, d.sort_order, d.default_value::jsonb
  from public.inspection_field_sets s
 cross join (values
   ('location', '위치', 'text', null, null, 1, '[]', false, '["report","list"]', '위 치', 1, null),
   ('member', '부재명', 'select', null, null, 1, '["벽체","조적벽","보","기둥","슬래브"]', true, '["report","list","filter"]', '부재명', 10, null),
   ('width_mm', '폭', 'number', 'mm', 'mm', 1, '[]', false, '["report"]', '폭(mm)', 20, null),
   ('length_mm', '길이', 'number', 'mm', 'mm', 1, '[]', false, '["report"]', '길이(mm)', 30, null),
   ('depth_mm', '깊이', 'number', 'mm', 'mm', 1, '[]', false, '["report"]', '깊이(mm)', 40, 'null'),
   ('qty_ea', '개수', 'number', 'EA', 'EA', 1, '[]', false, '["report"]', '개수(EA)', 50, '1'),
   ('structural', '구조체 여부', 'bool', null, null, 1, '[]', false, '["report","filter"]', null, 60, 'true'),
   ('defect_type', '유형 및 형상', 'select', null, null, 1,
    '["수직균열","수평균열","사선균열","이질재료접합부균열","철근 노출 및 부식","콘크리트 박리ㆍ박락","누수흔적","도장 박리ㆍ박락"]',
    true, '["report","list","filter"]', null, 70, null),
   ('progressing', '진행 여부', 'bool', null, null, 1, '[]', false, '["report","filter"]', null, 80, 'false'),
   ('leaking', '누수 여부', 'bool', null, null, 1, '[]', false, '["report","filter"]', null, 90, 'false'),
   ('cause', '원인', 'select', null, null, 1, '["건조수축","응력집중","수축팽창","시공이음","배관누수","결로"]', false,
    '["report","filter"]', '원인, 발생시기 추정 등', 100, null),
   ('note', '비 고', 'text', null, null, 1, '[]', false, '["report","list"]', '비 고', 110, null)
 ) as d (field_key, label, input_type, unit, input_unit, input_scale, options, required, surfaces, report_label, sort_order, default_value)
 where s.org_id is null and s.set_key = 'crack_survey'
on conflict (set_id, field_key) do nothing;
