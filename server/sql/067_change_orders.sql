-- Change orders (통합변경): a design or quantity change with the records it rests on, moved
-- from draft through review to approval. Written only through the procedures below.

create table if not exists public.change_orders (
  id uuid primary key default gen_random_uuid(),
  project_id uuid not null references public.projects (id) on delete cascade,
  number integer not null,
  title text not null check (btrim(title) <> ''),
  status text not null default 'draft'
    check (status in ('draft', 'open', 'approved', 'rejected', 'closed', 'void')),
  reason_type text not null default 'other' check (reason_type in ('scope', 'budget', 'schedule', 'design', 'other')),
  description text not null default '',
  impact_amount numeric,
  created_by uuid references auth.users (id) on delete set null,
  approved_by uuid references auth.users (id) on delete set null,
  approved_at timestamptz,
  approval_notes text,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now(),
  unique (project_id, number)
);
create index if not exists change_orders_project_number on public.change_orders (project_id, number);

create table if not exists public.change_order_links (
  id uuid primary key default gen_random_uuid(),
  change_order_id uuid not null references public.change_orders (id) on delete cascade,
  project_id uuid not null references public.projects (id) on delete cascade,
  linked_type text not null check (linked_type in ('submittal', 'markup', 'issue')),
  -- Text: markup ids are "ann_…", the others record ids.
  linked_id text not null check (btrim(linked_id) <> ''),
  impact_notes text not null default '',
  created_by uuid references auth.users (id) on delete set null,
  created_at timestamptz not null default clock_timestamp(),
  unique (change_order_id, linked_type, linked_id)
);
create index if not exists change_order_links_order on public.change_order_links (change_order_id, created_at);

-- Whether a linked record exists in the project (a live markup, a submittal or an issue).
create or replace function public.change_order_target_exists(p_project uuid, p_type text, p_id text) returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select case p_type
    when 'markup' then exists (select 1 from public.markups m
                                where m.project_id = p_project and m.ann_id = p_id and m.deleted_at is null)
    when 'submittal' then exists (select 1 from public.submittal_items s where s.project_id = p_project and s.id::text = p_id)
    when 'issue' then exists (select 1 from public.issues i where i.project_id = p_project and i.id::text = p_id)
    else false
  end
$$;

create or replace function public.insert_change_order_link(
  p_order public.change_orders, p_type text, p_id text, p_notes text
) returns public.change_order_links
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_link public.change_order_links;
begin
  if p_order.status in ('closed', 'void') then
    raise exception '종료되거나 취소된 통합변경의 연결은 바꿀 수 없습니다' using errcode = '22023';
  end if;
  if not public.change_order_target_exists(p_order.project_id, p_type, p_id) then
    raise exception 'the linked % is not a record of this project', coalesce(p_type, 'record') using errcode = '22023';
  end if;
  insert into public.change_order_links (change_order_id, project_id, linked_type, linked_id, impact_notes, created_by)
  values (p_order.id, p_order.project_id, p_type, p_id, coalesce(p_notes, ''), auth.uid())
  returning * into v_link;
  return v_link;
end $$;

create or replace function public.create_change_order(
  p_project uuid, p_title text, p_reason_type text default 'other', p_description text default '',
  p_impact_amount numeric default null, p_links jsonb default '[]'
) returns jsonb
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_order public.change_orders;
  v_link jsonb;
begin
  if p_project is null or not public.has_project_permission(p_project, 'view') then
    raise exception 'project not found' using errcode = 'P0002';
  end if;
  if not public.has_workflow_manage_rights(p_project) then
    raise exception '통합변경을 만들 권한이 없습니다' using errcode = '42501';
  end if;
  if jsonb_typeof(coalesce(p_links, '[]')) <> 'array' then
    raise exception 'p_links must be a list' using errcode = '22023';
  end if;
  insert into public.change_orders (project_id, number, title, reason_type, description, impact_amount, created_by)
  values (p_project, public.next_record_number(p_project, 'changeOrder'), btrim(coalesce(p_title, '')),
          coalesce(p_reason_type, 'other'), coalesce(p_description, ''), p_impact_amount, auth.uid())
  returning * into v_order;
  for v_link in select * from jsonb_array_elements(coalesce(p_links, '[]')) loop
    perform public.insert_change_order_link(v_order, v_link ->> 'linked_type', v_link ->> 'linked_id',
                                            v_link ->> 'impact_notes');
  end loop;
  return jsonb_build_object('id', v_order.id, 'number', v_order.number);
end $$;

create or replace function public.locked_change_order(p_id uuid) returns public.change_orders
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_order public.change_orders;
begin
  select * into v_order from public.change_orders c where c.id = p_id for update;
  if not found or not public.has_project_permission(v_order.project_id, 'view') then
    raise exception 'change order not found' using errcode = 'P0002';
  end if;
  return v_order;
end $$;

create or replace function public.set_change_order_status(p_co_id uuid, p_status text, p_expected text default null)
returns public.change_orders
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_order public.change_orders := public.locked_change_order(p_co_id);
begin
  perform public.check_workflow_transition('changeOrder', v_order.status, p_status, p_expected,
                                           public.has_workflow_manage_rights(v_order.project_id));
  update public.change_orders c set status = p_status, updated_at = now()
   where c.id = p_co_id returning * into v_order;
  return v_order;
end $$;

-- Approval only from open: a change order rejected meanwhile gets the illegal-step refusal.
create or replace function public.approve_change_order(p_co_id uuid, p_approval_notes text default null)
returns public.change_orders
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_order public.change_orders := public.locked_change_order(p_co_id);
begin
  perform public.check_workflow_transition('changeOrder', v_order.status, 'approved', null,
                                           public.has_workflow_manage_rights(v_order.project_id), 'approve_change_order');
  update public.change_orders c
     set status = 'approved', approved_by = auth.uid(), approved_at = now(),
         approval_notes = nullif(btrim(p_approval_notes), ''), updated_at = now()
   where c.id = p_co_id returning * into v_order;
  return v_order;
end $$;

create or replace function public.add_change_order_link(
  p_co_id uuid, p_linked_type text, p_linked_id text, p_impact_notes text default ''
) returns public.change_order_links
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_order public.change_orders := public.locked_change_order(p_co_id);
begin
  if not public.has_workflow_manage_rights(v_order.project_id) then
    raise exception '통합변경 연결을 바꿀 권한이 없습니다' using errcode = '42501';
  end if;
  return public.insert_change_order_link(v_order, p_linked_type, p_linked_id, p_impact_notes);
end $$;

create or replace function public.remove_change_order_link(p_link_id uuid) returns void
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_order public.change_orders;
begin
  v_order := public.locked_change_order(
    (select l.change_order_id from public.change_order_links l where l.id = p_link_id));
  if not public.has_workflow_manage_rights(v_order.project_id) then
    raise exception '통합변경 연결을 바꿀 권한이 없습니다' using errcode = '42501';
  end if;
  if v_order.status in ('closed', 'void') then
    raise exception '종료되거나 취소된 통합변경의 연결은 바꿀 수 없습니다' using errcode = '22023';
  end if;
  delete from public.change_order_links l where l.id = p_link_id;
end $$;

alter table public.change_orders enable row level security;
alter table public.change_order_links enable row level security;

drop policy if exists change_orders_read on public.change_orders;
create policy change_orders_read on public.change_orders for select to authenticated
  using (project_id in (select public.my_project_ids('view')));
drop policy if exists change_orders_remove on public.change_orders;
create policy change_orders_remove on public.change_orders for delete to authenticated
  using (public.has_project_permission(project_id, 'deleteProject'));
drop policy if exists change_order_links_read on public.change_order_links;
create policy change_order_links_read on public.change_order_links for select to authenticated
  using (project_id in (select public.my_project_ids('view')));

revoke all on public.change_orders, public.change_order_links from public, anon, authenticated;
grant select, delete on public.change_orders to authenticated;
grant select on public.change_order_links to authenticated;
grant all on public.change_orders, public.change_order_links to service_role;

revoke execute on function public.insert_change_order_link(public.change_orders, text, text, text)
  from public, anon, authenticated;
revoke execute on function public.locked_change_order(uuid) from public, anon, authenticated;
