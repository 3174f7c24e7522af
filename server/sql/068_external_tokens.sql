-- Guest links: a token for one record lets an outside party read it and answer once without
-- an account. Only the token's SHA-256 is stored, in a column no client role can read; guests
-- reach the record only through the procedures below, which take the token.

create table if not exists public.external_tokens (
  id uuid primary key default gen_random_uuid(),
  token_hash bytea not null unique,
  target_kind text not null,
  target_id uuid not null,
  project_id uuid not null references public.projects (id) on delete cascade,
  scope text not null,
  email text,
  created_by uuid references auth.users (id) on delete set null,
  expires_at timestamptz not null,
  used_at timestamptz,
  responded_at timestamptz,
  revoked_at timestamptz,
  created_at timestamptz not null default now(),
  check ((target_kind in ('rfi', 'submittal', 'issue') and scope in ('respond', 'view'))
         or (target_kind = 'rfq' and scope = 'quote'))
);
create index if not exists external_tokens_target on public.external_tokens (target_kind, target_id, created_at);
create index if not exists external_tokens_project on public.external_tokens (project_id);

-- The project of a record a guest link may name, or null when there is none.
create or replace function public.external_target_project(p_kind text, p_id uuid) returns uuid
language sql stable security definer set search_path = public, pg_temp as $$
  select case p_kind
    when 'rfi' then (select r.project_id from public.rfis r where r.id = p_id)
    when 'submittal' then (select s.project_id from public.submittal_items s where s.id = p_id)
    when 'issue' then (select i.project_id from public.issues i where i.id = p_id)
  end
$$;

-- Managers of the record's project issue a link; the token is answered once and never kept.
create or replace function public.create_external_token(
  p_target_kind text, p_target_id uuid, p_scope text default 'respond', p_email text default null,
  p_ttl_hours integer default 168
) returns jsonb
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_project uuid := public.external_target_project(p_target_kind, p_target_id);
  v_token text := public.new_invitation_token();
  v_row public.external_tokens;
begin
  if v_project is null or not public.has_project_permission(v_project, 'view') then
    raise exception 'record not found' using errcode = 'P0002';
  end if;
  if not public.has_workflow_manage_rights(v_project) then
    raise exception '외부 링크를 발급할 권한이 없습니다' using errcode = '42501';
  end if;
  if p_scope is null or p_scope not in ('respond', 'view') then
    raise exception 'unknown scope %', p_scope using errcode = '22023';
  end if;
  insert into public.external_tokens (token_hash, target_kind, target_id, project_id, scope, email, created_by, expires_at)
  values (public.invitation_token_hash(v_token), p_target_kind, p_target_id, v_project, p_scope,
          nullif(btrim(p_email), ''), auth.uid(),
          now() + make_interval(hours => greatest(1, least(2160, coalesce(p_ttl_hours, 168)))))
  returning * into v_row;
  return jsonb_build_object('token', v_token, 'id', v_row.id, 'expires_at', v_row.expires_at);
end $$;

create or replace function public.revoke_external_token(p_id uuid) returns void
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_row public.external_tokens;
begin
  select * into v_row from public.external_tokens t where t.id = p_id for update;
  if not found or not public.has_project_permission(v_row.project_id, 'view') then
    raise exception 'link not found' using errcode = 'P0002';
  end if;
  if not public.has_workflow_manage_rights(v_row.project_id) then
    raise exception '외부 링크를 회수할 권한이 없습니다' using errcode = '42501';
  end if;
  update public.external_tokens t set revoked_at = coalesce(t.revoked_at, now()) where t.id = p_id;
end $$;

-- The live guest link of a token text. Unknown, expired, revoked, a quote link or a link whose
-- record is gone all get the same refusal, so a guest learns nothing from it.
create or replace function public.live_external_token(p_token text) returns public.external_tokens
language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
  v_row public.external_tokens;
begin
  select * into v_row from public.external_tokens t where t.token_hash = public.invitation_token_hash(p_token);
  if not found or v_row.revoked_at is not null or v_row.expires_at <= now()
     or v_row.target_kind not in ('rfi', 'submittal', 'issue')
     or public.external_target_project(v_row.target_kind, v_row.target_id) is distinct from v_row.project_id then
    raise exception '유효하지 않거나 만료된 링크입니다' using errcode = 'P0002';
  end if;
  return v_row;
end $$;

-- What a guest sees: the record's own fields, never a member's id or e-mail.
create or replace function public.external_guest_view(p_row public.external_tokens) returns jsonb
language sql stable security definer set search_path = public, pg_temp as $$
  select jsonb_build_object(
    'project_name', (select p.name from public.projects p where p.id = p_row.project_id),
    'token_scope', p_row.scope,
    'responded', p_row.responded_at is not null)
  || case p_row.target_kind
       when 'rfi' then (select jsonb_build_object('rfi', jsonb_build_object(
           'number', r.number, 'subject', r.subject, 'status', r.status, 'due_date', r.due_date,
           'body', r.question, 'answer', r.answer, 'answered_at', r.answered_at))
         from public.rfis r where r.id = p_row.target_id)
       when 'submittal' then (select jsonb_build_object('submittal', jsonb_build_object(
           'number', s.number, 'title', s.title, 'status', s.status, 'submittal_type', s.submittal_type,
           'spec_section', s.spec_section, 'revision', s.revision))
         from public.submittal_items s where s.id = p_row.target_id)
       when 'issue' then (select jsonb_build_object('issue', jsonb_build_object(
           'number', i.number, 'title', i.title, 'status', i.status, 'priority', i.priority,
           'due_date', i.due_date, 'description', i.description))
         from public.issues i where i.id = p_row.target_id)
     end
$$;

create or replace function public.redeem_external_token(p_token text) returns jsonb
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_row public.external_tokens := public.live_external_token(p_token);
begin
  update public.external_tokens t set used_at = coalesce(t.used_at, now()) where t.id = v_row.id
  returning * into v_row;
  return public.external_guest_view(v_row);
end $$;

-- The one response a respond link of this kind accepts. The conditional update is the single
-- use: of two racing responses the second finds responded_at set and is refused; a response
-- that fails afterwards rolls the mark back with it.
create or replace function public.claim_external_response(p_token text, p_kind text) returns public.external_tokens
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_row public.external_tokens := public.live_external_token(p_token);
begin
  if v_row.scope <> 'respond' or v_row.target_kind <> p_kind then
    raise exception '이 링크로는 회신할 수 없습니다' using errcode = '42501';
  end if;
  update public.external_tokens t set responded_at = now(), used_at = coalesce(t.used_at, now())
   where t.id = v_row.id and t.responded_at is null and t.revoked_at is null and t.expires_at > now()
  returning * into v_row;
  if not found then
    raise exception '이미 사용된 링크입니다' using errcode = '23505';
  end if;
  return v_row;
end $$;

create or replace function public.external_respond_rfi(p_token text, p_answer text) returns jsonb
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_row public.external_tokens := public.claim_external_response(p_token, 'rfi');
  v_rfi public.rfis;
begin
  select * into v_rfi from public.rfis r where r.id = v_row.target_id for update;
  if v_rfi.answer is not null then
    raise exception '접수·검토중 상태에서만 회신할 수 있습니다 (현재 %)', v_rfi.status using errcode = '22023';
  end if;
  perform public.record_rfi_answer(v_rfi, p_answer, null);
  return public.external_guest_view(v_row);
end $$;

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
  insert into public.submittal_reviews (item_id, project_id, reviewer, ext_email, response, comment, responded_at, round)
  values (v_item.id, v_item.project_id, null, v_row.email, coalesce(p_disposition, 'pending'), btrim(p_comment), now(),
          v_item.revision);
  perform public.log_submittal_activity(v_item, 'review', null, p_disposition, null);
  return public.external_guest_view(v_row);
end $$;

-- A guest's corrective-action report: a comment without author; the status stays.
create or replace function public.external_respond_issue(p_token text, p_comment text) returns jsonb
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_row public.external_tokens := public.claim_external_response(p_token, 'issue');
  v_comment uuid;
begin
  if btrim(coalesce(p_comment, '')) = '' then
    raise exception 'the report is empty' using errcode = '22023';
  end if;
  insert into public.issue_comments (issue_id, body) values (v_row.target_id, btrim(p_comment))
  returning id into v_comment;
  -- A signed-in member on a guest link answers as the guest, not as themselves.
  update public.issue_comments c set author = null where c.id = v_comment;
  return public.external_guest_view(v_row);
end $$;

alter table public.external_tokens enable row level security;
drop policy if exists external_tokens_read on public.external_tokens;
create policy external_tokens_read on public.external_tokens for select to authenticated
  using (project_id in (select public.my_project_ids('view')));

revoke all on public.external_tokens from public, anon, authenticated;
grant select (id, target_kind, target_id, project_id, scope, email, created_by, expires_at, used_at, responded_at,
              revoked_at, created_at) on public.external_tokens to authenticated;
grant all on public.external_tokens to service_role;

revoke execute on function public.live_external_token(text), public.claim_external_response(text, text),
  public.external_guest_view(public.external_tokens), public.external_target_project(text, uuid)
  from public, anon, authenticated;
grant execute on function public.redeem_external_token(text), public.external_respond_rfi(text, text),
  public.external_respond_submittal(text, text, text), public.external_respond_issue(text, text) to anon;
