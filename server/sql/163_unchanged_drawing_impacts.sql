-- A new version that is the same drawing (a compared pair with no changed region) touches
-- nothing: no markup, issue, RFI, submittal or request for quotation is proposed as an impact.

create or replace function public.analyze_change_impacts_v1(p_change_id uuid)
returns table (impact_count integer, stakeholder_count integer)
language plpgsql volatile security definer set search_path = public, pg_temp as $$
#variable_conflict use_column
declare
  v_change public.changes := public.change_for_review(p_change_id, null);
  v_to public.sheets;
  v_chain uuid;
  v_scoped boolean := public.change_has_bounds(v_change.spatial_scope);
  -- A compared pair whose pages show no changed region: the drawing itself did not change,
  -- so nothing it carries is touched (markups carried onto it are our own notes).
  v_unchanged boolean := v_change.enrichment_algorithm is not null and not v_scoped
    and jsonb_typeof(v_change.spatial_scope -> 'pages') = 'array' and jsonb_array_length(v_change.spatial_scope -> 'pages') > 0;
  v_added integer;
begin
  select * into v_to from public.sheets s where s.id = v_change.to_sheet_id;
  select s.id into v_chain from public.sheets s
   where s.project_id = v_to.project_id and s.sheet_no = v_to.sheet_no order by s.version_no limit 1;

  with found as (
    select 'markup' as target_type, m.id as target_id,
           case when v_scoped then 'spatial_overlap' else 'rule' end as basis,
           case when v_scoped then 20 else 60 end as priority,
           jsonb_build_object('rule', case when v_scoped then 'sheet_markup_spatial_overlap' else 'sheet_markup_unscoped' end,
                              'page_index', m.page_index) as evidence
      from public.markups m
     where m.sheet_id = v_to.id and m.deleted_at is null
       and (not v_scoped or public.markup_overlaps_scope(m.payload, m.page_index, v_change.spatial_scope))
    union all
    select 'issue', i.id, 'direct_link', 10, jsonb_build_object('rule', 'pinned_open_issue', 'page_index', i.page_index)
      from public.issues i where i.chain_id = v_chain and i.status <> 'closed'
    union all
    select 'rfi', r.id, 'direct_link', 10, jsonb_build_object('rule', 'pinned_open_rfi', 'page_index', r.page_index)
      from public.rfis r where r.chain_id = v_chain and r.status not in ('closed', 'void') and r.pin_x is not null
    union all
    select 'submittal', s.id, 'direct_link', 10, jsonb_build_object('rule', 'pinned_open_submittal', 'page_index', s.page_index)
      from public.submittal_items s
     where s.chain_id = v_chain and s.status not in ('approved', 'rejected', 'closed', 'void') and s.pin_x is not null
    union all
    (select distinct on (q.id) 'rfq', q.id, 'direct_link', 30,
           jsonb_build_object('rule', 'attached_open_rfq', 'sheet_id', a.sheet_id, 'rfq_number', q.number)
      from public.rfq_attachments a
      join public.sheets s on s.id = a.sheet_id
      join public.rfqs q on q.id = a.rfq_id
     where s.project_id = v_to.project_id and s.sheet_no = v_to.sheet_no and q.status not in ('closed', 'void')
     order by q.id, s.version_no desc)
  )
  insert into public.impacts (change_id, project_id, target_type, target_id, basis, priority, evidence)
  select p_change_id, v_change.project_id, f.target_type, f.target_id, f.basis, f.priority, f.evidence from found f
   where not v_unchanged
  on conflict (change_id, target_type, target_id) do nothing;
  get diagnostics v_added = row_count;

  with people as (
    select m.author as principal_id, 'markup_author' as reason, 'required_ack' as obligation
      from public.impacts x join public.markups m on m.id = x.target_id
     where x.change_id = p_change_id and x.target_type = 'markup'
    union all
    select u, reason, 'action_required' from public.impacts x join public.issues i on i.id = x.target_id,
      lateral (values (i.assignee, 'issue_assignee'), (i.created_by, 'issue_author')) v(u, reason)
     where x.change_id = p_change_id and x.target_type = 'issue'
    union all
    select u, reason, 'action_required' from public.impacts x join public.rfis r on r.id = x.target_id,
      lateral (values (r.ball_in_court, 'rfi_ball_in_court'), (r.created_by, 'rfi_author')) v(u, reason)
     where x.change_id = p_change_id and x.target_type = 'rfi'
    union all
    select u, reason, 'action_required' from public.impacts x join public.submittal_items s on s.id = x.target_id,
      lateral (values (s.ball_in_court, 'submittal_ball_in_court'), (s.created_by, 'submittal_author')) v(u, reason)
     where x.change_id = p_change_id and x.target_type = 'submittal'
    union all
    select w.reviewer, 'submittal_reviewer', 'required_ack' from public.impacts x
      join public.submittal_reviews w on w.item_id = x.target_id
     where x.change_id = p_change_id and x.target_type = 'submittal'
    union all
    select q.created_by, 'rfq_author', 'action_required' from public.impacts x join public.rfqs q on q.id = x.target_id
     where x.change_id = p_change_id and x.target_type = 'rfq'
    union all
    select p.owner_id, 'project_owner', 'reference' from public.projects p where p.id = v_change.project_id
    union all
    select m.user_id, 'project_editor', 'reference' from public.project_members m
     where m.project_id = v_change.project_id and m.status = 'active' and m.role = 'editor'
  ), ranked as (
    select pp.principal_id,
           array_agg(distinct pp.reason order by pp.reason) as reason_codes,
           (array_agg(pp.obligation order by case pp.obligation when 'action_required' then 0
                                                                when 'required_ack' then 1 else 2 end))[1] as obligation
      from people pp
     where pp.principal_id is not null and public.is_active_project_member(v_change.project_id, pp.principal_id)
     group by pp.principal_id
  )
  insert into public.change_stakeholder_links (change_id, project_id, principal_id, project_role, reason_codes, obligation)
  select p_change_id, v_change.project_id, r.principal_id, public.member_role(v_change.project_id, r.principal_id),
         r.reason_codes, r.obligation
    from ranked r
  on conflict (change_id, principal_id) do update
    set reason_codes = (select array_agg(distinct c order by c) from unnest(change_stakeholder_links.reason_codes || excluded.reason_codes) c);

  if v_added > 0 then
    perform public.record_project_event(v_change.project_id, 'impact.proposed', p_change_id, '[]',
      jsonb_build_object('added', v_added));
  end if;
  return query select (select count(*)::integer from public.impacts x where x.change_id = p_change_id),
                      (select count(*)::integer from public.change_stakeholder_links l where l.change_id = p_change_id);
end $$;
