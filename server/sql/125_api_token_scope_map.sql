-- What an API token may do, statement by statement: each line lets one scope run one verb on
-- one table (select, insert, update, delete) or procedure ("rpc:" + name, execute). A target or
-- verb without a line is refused, so tables and procedures added later stay closed to tokens
-- until their migration adds lines here. Sessions are not affected.

create table if not exists public.api_token_scope_map (
  target text not null check (target ~ '^(rpc:)?[a-z_][a-z0-9_]*$'),
  verb text not null check (verb in ('select', 'insert', 'update', 'delete', 'execute')),
  scope text not null check (scope = any (public.api_token_scopes())),
  primary key (target, verb, scope),
  check ((verb = 'execute') = (target like 'rpc:%'))
);
alter table public.api_token_scope_map enable row level security;
revoke all on public.api_token_scope_map from public, anon, authenticated;
grant all on public.api_token_scope_map to service_role;

-- One scope, the verbs it carries and the tables or procedures it reaches.
create or replace function pg_temp.scope_lines(p_scope text, p_verbs text[], p_targets text[]) returns void
language sql as $$
  insert into public.api_token_scope_map (target, verb, scope)
  select t, v, p_scope from unnest(p_targets) t, unnest(p_verbs) v
  on conflict do nothing
$$;

select pg_temp.scope_lines('project:read', '{select}', '{projects,project_folders,project_type_fields,project_info_values,project_tags,project_groups,project_group_members}');
select pg_temp.scope_lines('project:write', '{update}', '{projects}');
select pg_temp.scope_lines('project:write', '{insert,update,delete}', '{project_folders,project_tags,project_groups,project_group_members}');
select pg_temp.scope_lines('project:write', '{execute}', '{rpc:set_project_info_value}');
select pg_temp.scope_lines('project:create', '{insert}', '{projects}');
select pg_temp.scope_lines('sheet:read', '{select}', '{sheets,version_sets,sheet_tags}');
select pg_temp.scope_lines('sheet:write', '{insert,update}', '{sheets,version_sets}');
select pg_temp.scope_lines('sheet:write', '{insert,delete}', '{sheet_tags}');
select pg_temp.scope_lines('sheet:write', '{execute}', '{rpc:publish_sheet_version,rpc:set_sheet_calibration}');
select pg_temp.scope_lines('markup:read', '{select}', '{markups,markup_comments}');
select pg_temp.scope_lines('markup:write', '{insert,update}', '{markups}');
select pg_temp.scope_lines('markup:write', '{execute}', '{rpc:add_markup_comment,rpc:update_markup_content_by_ann,rpc:publish_markups,rpc:publish_markups_by_ann}');
select pg_temp.scope_lines('markup:approve', '{execute}', '{rpc:set_markup_review}');
select pg_temp.scope_lines('markup:delete', '{delete}', '{markups}');
select pg_temp.scope_lines('markup:delete', '{execute}', '{rpc:soft_delete_markups,rpc:soft_delete_markups_by_ann}');
select pg_temp.scope_lines('share:read', '{select}', '{share_links}');
select pg_temp.scope_lines('share:write', '{insert,update,delete}', '{share_links}');
select pg_temp.scope_lines('member:read', '{select}', '{project_members,invitations}');
select pg_temp.scope_lines('member:read', '{execute}', '{rpc:project_member_identities}');
select pg_temp.scope_lines('member:write', '{insert,update,delete}', '{project_members,invitations}');
select pg_temp.scope_lines('changes:read', '{select}', '{changes,project_events}');
select pg_temp.scope_lines('changes:read', '{execute}', '{rpc:query_project_timeline}');
select pg_temp.scope_lines('impacts:read', '{select}', '{impacts,change_stakeholder_links}');
select pg_temp.scope_lines('decisions:read', '{select}', '{project_decisions}');
select pg_temp.scope_lines('chat:read', '{select}', '{channels,channel_members,messages,message_drawing_refs,message_reactions}');
select pg_temp.scope_lines('chat:write', '{insert}', '{messages,message_reactions}');
select pg_temp.scope_lines('chat:write', '{delete}', '{message_reactions}');
select pg_temp.scope_lines('chat:write', '{execute}', '{rpc:mark_channel_read,rpc:post_message_with_drawing_ref}');
select pg_temp.scope_lines('notification:read', '{select}', '{notifications}');
select pg_temp.scope_lines('notification:write', '{execute}', '{rpc:mark_notifications_read}');
select pg_temp.scope_lines('inspection:read', '{select}', '{inspection_logs}');
select pg_temp.scope_lines('inspection:write', '{insert,update}', '{inspection_logs}');
select pg_temp.scope_lines('issue:read', '{select}', '{issues,issue_photos,issue_comments,issue_activity,issue_watchers}');
select pg_temp.scope_lines('issue:write', '{insert,update}', '{issues,issue_comments}');
select pg_temp.scope_lines('issue:write', '{insert}', '{issue_photos}');
select pg_temp.scope_lines('issue:write', '{insert,delete}', '{issue_watchers}');
select pg_temp.scope_lines('issue:write', '{execute}', '{rpc:create_issue,rpc:assign_issue,rpc:set_issue_status}');
select pg_temp.scope_lines('issue:delete', '{delete}', '{issues,issue_photos,issue_comments}');
select pg_temp.scope_lines('rfi:read', '{select}', '{rfis,rfi_attachments,rfi_comments,rfi_activity,rfi_watchers}');
select pg_temp.scope_lines('rfi:write', '{insert,update}', '{rfis,rfi_comments}');
select pg_temp.scope_lines('rfi:write', '{insert}', '{rfi_attachments}');
select pg_temp.scope_lines('rfi:write', '{insert,delete}', '{rfi_watchers}');
select pg_temp.scope_lines('rfi:write', '{execute}', '{rpc:create_rfi,rpc:create_rfi_v2,rpc:answer_rfi,rpc:set_rfi_ball,rpc:set_rfi_status}');
select pg_temp.scope_lines('rfi:delete', '{delete}', '{rfis,rfi_attachments,rfi_comments}');
select pg_temp.scope_lines('submittal:read', '{select}', '{submittal_items,submittal_reviews,submittal_attachments,submittal_comments,submittal_activity,submittal_watchers}');
select pg_temp.scope_lines('submittal:write', '{insert,update}', '{submittal_items,submittal_comments}');
select pg_temp.scope_lines('submittal:write', '{insert}', '{submittal_attachments}');
select pg_temp.scope_lines('submittal:write', '{insert,delete}', '{submittal_watchers}');
select pg_temp.scope_lines('submittal:write', '{execute}', '{rpc:create_submittal,rpc:add_submittal_reviewer,rpc:set_submittal_ball}');
select pg_temp.scope_lines('submittal:approve', '{execute}', '{rpc:submit_review,rpc:set_submittal_status}');
select pg_temp.scope_lines('submittal:delete', '{delete}', '{submittal_items,submittal_attachments,submittal_comments}');
select pg_temp.scope_lines('change_order:read', '{select}', '{change_orders,change_order_links}');
select pg_temp.scope_lines('change_order:write', '{insert,update}', '{change_orders}');
select pg_temp.scope_lines('change_order:write', '{execute}', '{rpc:create_change_order,rpc:add_change_order_link,rpc:remove_change_order_link}');
select pg_temp.scope_lines('change_order:approve', '{execute}', '{rpc:approve_change_order,rpc:set_change_order_status}');
select pg_temp.scope_lines('change_order:delete', '{delete}', '{change_orders}');
select pg_temp.scope_lines('rfq:read', '{select}', '{rfqs,rfq_lines,rfq_suppliers,rfq_activity,quotes,quote_lines,rfq_attachments}');
select pg_temp.scope_lines('rfq:write', '{insert,update}', '{rfqs,rfq_lines,rfq_suppliers}');
select pg_temp.scope_lines('rfq:write', '{insert}', '{rfq_attachments}');
select pg_temp.scope_lines('rfq:write', '{execute}', '{rpc:create_rfq}');
select pg_temp.scope_lines('rfq:approve', '{execute}', '{rpc:award_quote,rpc:set_rfq_status}');
select pg_temp.scope_lines('rfq:delete', '{delete}', '{rfqs,rfq_lines,rfq_suppliers,rfq_attachments}');
select pg_temp.scope_lines('meeting:read', '{select}', '{meetings,meeting_proposals,meeting_tasks}');
select pg_temp.scope_lines('meeting:write', '{insert,update}', '{meetings,meeting_tasks}');
select pg_temp.scope_lines('meeting:write', '{execute}', '{rpc:replace_meeting_proposals,rpc:resolve_meeting_proposal}');
select pg_temp.scope_lines('meeting:delete', '{delete}', '{meetings,meeting_tasks}');
select pg_temp.scope_lines('daily_log:read', '{select}', '{daily_logs}');
select pg_temp.scope_lines('daily_log:write', '{insert,update}', '{daily_logs}');
select pg_temp.scope_lines('daily_log:delete', '{delete}', '{daily_logs}');
select pg_temp.scope_lines('report:read', '{select}', '{project_reports,report_schedules}');
select pg_temp.scope_lines('report:write', '{insert,update}', '{project_reports,report_schedules}');
select pg_temp.scope_lines('report:write', '{execute}', '{rpc:publish_project_report}');
select pg_temp.scope_lines('report:delete', '{delete}', '{project_reports,report_schedules}');
select pg_temp.scope_lines('document:read', '{select}', '{project_documents}');

-- True when the caller holds no API token, or when for every (target, verb) of the statement
-- one of the token's scopes has a line.
create or replace function public.token_allows_statement(p_steps jsonb) returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select coalesce(auth.jwt() ->> 'token_id', '') = ''
      or not exists (
        select 1 from jsonb_to_recordset(p_steps) as s(target text, verb text)
         where not exists (
           select 1 from public.api_token_scope_map m
            where m.target = s.target and m.verb = s.verb
              and m.scope in (select jsonb_array_elements_text(coalesce(auth.jwt() -> 'scopes', '[]')))))
$$;
revoke execute on function public.token_allows_statement(jsonb) from public, anon;
grant execute on function public.token_allows_statement(jsonb) to authenticated, service_role;
