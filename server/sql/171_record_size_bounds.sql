-- Records that clients fill with JSON are bounded as site forms are (1 MB), with a clear
-- refusal: a report's data, a template's sections, a decision's and an action's evidence.
create or replace function public.refuse_oversized_json() returns trigger
language plpgsql set search_path = public, pg_temp as $$
begin
  -- tg_argv: the column, and how the refusal names it.
  if octet_length((to_jsonb(new) -> tg_argv[0])::text) > public.site_form_body_max_bytes() then
    raise exception '% is larger than % bytes', tg_argv[1], public.site_form_body_max_bytes()
      using errcode = '22023';
  end if;
  return new;
end $$;
revoke execute on function public.refuse_oversized_json() from public, anon, authenticated;

drop trigger if exists project_reports_data_bounded on public.project_reports;
create trigger project_reports_data_bounded before insert or update of data on public.project_reports
  for each row execute function public.refuse_oversized_json('data', 'the report''s data');
drop trigger if exists report_templates_sections_bounded on public.report_templates;
create trigger report_templates_sections_bounded before insert or update of sections on public.report_templates
  for each row execute function public.refuse_oversized_json('sections', 'the template''s section list');
drop trigger if exists project_decisions_evidence_bounded on public.project_decisions;
create trigger project_decisions_evidence_bounded before insert or update of evidence_refs on public.project_decisions
  for each row execute function public.refuse_oversized_json('evidence_refs', 'the decision''s evidence');
drop trigger if exists project_actions_evidence_bounded on public.project_actions;
create trigger project_actions_evidence_bounded before insert or update of evidence_refs on public.project_actions
  for each row execute function public.refuse_oversized_json('evidence_refs', 'the completion evidence');

-- A meeting's analysis proposes at most 200 items, in at most 1 MB.
create or replace function public.replace_meeting_proposals(p_meeting uuid, p_proposals jsonb)
returns integer
language plpgsql security definer set search_path = public, pg_temp as $$
declare
  v_meeting public.meetings;
  v_count integer;
begin
  select * into v_meeting from public.meetings m where m.id = p_meeting for update;
  if not found or not public.can_read_meeting(p_meeting)
     or not public.has_project_permission(v_meeting.project_id, 'uploadSheets') then
    raise exception 'meeting not found' using errcode = '42501';
  end if;
  if jsonb_typeof(p_proposals) is distinct from 'array' then
    raise exception 'proposals must be a list' using errcode = '22023';
  end if;
  if jsonb_array_length(p_proposals) > 200 or octet_length(p_proposals::text) > public.site_form_body_max_bytes() then
    raise exception 'a meeting takes at most 200 proposals in % bytes', public.site_form_body_max_bytes()
      using errcode = '22023';
  end if;
  delete from public.meeting_proposals p where p.meeting_id = p_meeting and p.status = 'proposed';
  insert into public.meeting_proposals
    (meeting_id, project_id, kind, title, detail, source_quote, assignee_hint, due_hint, sheet_hint, duplicate_hint)
  select p_meeting, v_meeting.project_id, e->>'kind', e->>'title', e->>'detail', e->>'source_quote',
         e->>'assignee_hint',
         case when (e->>'due_hint') ~ '^\d{4}-\d{2}-\d{2}$' then (e->>'due_hint')::date end,
         e->>'sheet_hint',
         case when jsonb_typeof(e->'duplicate_hint') = 'object' then e->'duplicate_hint' end
    from jsonb_array_elements(p_proposals) e;
  get diagnostics v_count = row_count;
  update public.meetings set analysis_status = 'analyzed' where id = p_meeting;
  return v_count;
end $$;
