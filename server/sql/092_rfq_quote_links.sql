-- Supplier quote links: a guest link of kind "rfq" and scope "quote" names one supplier of a
-- sent request; through it the supplier reads the request, sends one quote and talks on the
-- attached drawings. Every refusal of the token reads the same, as for the other guest links.

create or replace function public.external_target_project(p_kind text, p_id uuid) returns uuid
language sql stable security definer set search_path = public, pg_temp as $$
  select case p_kind
    when 'rfi' then (select r.project_id from public.rfis r where r.id = p_id)
    when 'submittal' then (select s.project_id from public.submittal_items s where s.id = p_id)
    when 'issue' then (select i.project_id from public.issues i where i.id = p_id)
    when 'rfq' then (select q.project_id from public.rfqs q where q.id = p_id)
  end
$$;

-- The supplier of a sent request a quote link is made for: the one whose e-mail equals the
-- given one, ignoring case and outer spaces. None or several: refused, so every quote that
-- arrives through a link belongs to one known supplier.
create or replace function public.quote_link_supplier(p_rfq uuid, p_email text) returns uuid
language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
  v_ids uuid[];
begin
  if public.rfq_status_of(p_rfq) is distinct from 'sent' then
    raise exception '발송된 견적요청에만 견적 링크를 만들 수 있습니다' using errcode = '22023';
  end if;
  select array_agg(s.id) into v_ids from public.rfq_suppliers s
   where s.rfq_id = p_rfq and lower(btrim(s.contact_email)) = lower(btrim(coalesce(p_email, '')));
  if btrim(coalesce(p_email, '')) = '' or coalesce(array_length(v_ids, 1), 0) <> 1 then
    raise exception '이 견적요청의 공급사 한 곳의 이메일이 필요합니다' using errcode = '22023';
  end if;
  return v_ids[1];
end $$;

create or replace function public.create_external_token(
  p_target_kind text, p_target_id uuid, p_scope text default 'respond', p_email text default null,
  p_ttl_hours integer default 168
) returns jsonb
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_project uuid := public.external_target_project(p_target_kind, p_target_id);
  v_token text := public.new_invitation_token();
  v_supplier uuid;
  v_row public.external_tokens;
begin
  if v_project is null or not public.has_project_permission(v_project, 'view') then
    raise exception 'record not found' using errcode = 'P0002';
  end if;
  if not public.has_workflow_manage_rights(v_project) then
    raise exception '외부 링크를 발급할 권한이 없습니다' using errcode = '42501';
  end if;
  if p_target_kind = 'rfq' then
    if p_scope is distinct from 'quote' then
      raise exception 'unknown scope %', p_scope using errcode = '22023';
    end if;
    perform 1 from public.rfqs r where r.id = p_target_id for update;
    v_supplier := public.quote_link_supplier(p_target_id, p_email);
    -- A supplier has one live link: a new one retires the older ones.
    update public.external_tokens t set revoked_at = now()
     where t.target_kind = 'rfq' and t.target_id = p_target_id and t.supplier_id = v_supplier and t.revoked_at is null;
  elsif p_scope is null or p_scope not in ('respond', 'view') then
    raise exception 'unknown scope %', p_scope using errcode = '22023';
  end if;
  insert into public.external_tokens (token_hash, target_kind, target_id, project_id, scope, email, created_by, expires_at, supplier_id)
  values (public.invitation_token_hash(v_token), p_target_kind, p_target_id, v_project, p_scope,
          nullif(btrim(p_email), ''), auth.uid(),
          now() + make_interval(hours => greatest(1, least(2160, coalesce(p_ttl_hours, 168)))), v_supplier)
  returning * into v_row;
  return jsonb_build_object('token', v_token, 'id', v_row.id, 'expires_at', v_row.expires_at);
end $$;

-- The live quote link of a token text: the quote twin of live_external_token, same refusal.
create or replace function public.live_quote_token(p_token text) returns public.external_tokens
language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
  v_row public.external_tokens;
begin
  select * into v_row from public.external_tokens t where t.token_hash = public.invitation_token_hash(p_token);
  if not found or v_row.revoked_at is not null or v_row.expires_at <= now()
     or v_row.target_kind <> 'rfq' or v_row.scope <> 'quote' or v_row.supplier_id is null
     or public.external_target_project(v_row.target_kind, v_row.target_id) is distinct from v_row.project_id then
    raise exception '유효하지 않거나 만료된 링크입니다' using errcode = 'P0002';
  end if;
  return v_row;
end $$;

create or replace function public.external_quote_view(p_row public.external_tokens) returns jsonb
language sql stable security definer set search_path = public, pg_temp as $$
  select jsonb_build_object(
    'project_name', (select p.name from public.projects p where p.id = p_row.project_id),
    'token_scope', p_row.scope,
    'responded', p_row.responded_at is not null,
    'rfq', (select jsonb_build_object(
        'number', r.number, 'title', r.title, 'due_date', r.due_date, 'status', r.status,
        'lines', coalesce((select jsonb_agg(jsonb_build_object('id', l.id, 'material_name', l.material_name,
                                  'notes', l.notes, 'qty', l.qty, 'unit', l.unit) order by l.sort_order, l.created_at, l.id)
                             from public.rfq_lines l where l.rfq_id = r.id), '[]'))
      from public.rfqs r where r.id = p_row.target_id),
    'attachments', coalesce((select jsonb_agg(jsonb_build_object('sheet_id', a.sheet_id, 'sheet_name', s.name,
                                 'sheet_no', s.sheet_no, 'caption', a.caption) order by a.created_at, a.id)
                               from public.rfq_attachments a join public.sheets s on s.id = a.sheet_id
                              where a.rfq_id = p_row.target_id), '[]'))
$$;

create or replace function public.external_get_rfq(p_token text) returns jsonb
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_row public.external_tokens := public.live_quote_token(p_token);
begin
  update public.external_tokens t set used_at = coalesce(t.used_at, now()) where t.id = v_row.id
  returning * into v_row;
  return public.external_quote_view(v_row);
end $$;

-- The one quote a link accepts, for the link's supplier, while the request is sent. The
-- conditional update is the single use, as in claim_external_response.
create or replace function public.external_submit_quote(p_token text, p_lines jsonb, p_note text default null) returns jsonb
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_row public.external_tokens := public.live_quote_token(p_token);
  v_rfq public.rfqs;
begin
  select * into v_rfq from public.rfqs r where r.id = v_row.target_id for update;
  if v_rfq.status <> 'sent' then
    raise exception '현재 견적을 제출할 수 있는 상태가 아닙니다' using errcode = '22023';
  end if;
  update public.external_tokens t set responded_at = now(), used_at = coalesce(t.used_at, now())
   where t.id = v_row.id and t.responded_at is null and t.revoked_at is null and t.expires_at > now()
  returning * into v_row;
  if not found then
    raise exception '이미 사용된 링크입니다' using errcode = '23505';
  end if;
  perform public.store_quote(v_rfq, v_row.supplier_id, p_lines, null, p_note, 'external');
  return public.external_quote_view(v_row);
end $$;

-- A guest sees the members' comments and those of its own supplier's links, never another's.
create or replace function public.external_get_markup_comments(p_token text, p_sheet_id uuid) returns jsonb
language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
  v_row public.external_tokens := public.live_quote_token(p_token);
begin
  perform public.attached_rfq_sheet(v_row.target_id, p_sheet_id);
  return coalesce((
    select jsonb_agg(jsonb_build_object(
             'id', c.id, 'body', c.body, 'created_at', c.created_at,
             'author_kind', case when c.ext_token_id is null then 'member' else 'external' end,
             'author_label', case when c.ext_token_id is null
                                  then coalesce(nullif(btrim(u.raw_user_meta_data ->> 'name'), ''), '') end)
           order by c.created_at, c.id)
      from public.markup_comments c
      left join auth.users u on u.id = c.author
      left join public.external_tokens t on t.id = c.ext_token_id
     where c.rfq_id = v_row.target_id and c.sheet_id = p_sheet_id
       and (c.ext_token_id is null and c.author is not null or t.supplier_id = v_row.supplier_id)), '[]');
end $$;

create or replace function public.external_add_markup_comment(p_token text, p_sheet_id uuid, p_body text) returns jsonb
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_row public.external_tokens := public.live_quote_token(p_token);
  v_id uuid;
begin
  perform public.attached_rfq_sheet(v_row.target_id, p_sheet_id);
  if char_length(btrim(coalesce(p_body, ''))) not between 1 and 4000 then
    raise exception 'a comment has 1 to 4000 characters' using errcode = '22023';
  end if;
  insert into public.markup_comments (rfq_id, sheet_id, project_id, author, ext_email, ext_token_id, body)
  values (v_row.target_id, p_sheet_id, v_row.project_id, null, v_row.email, v_row.id, btrim(p_body))
  returning id into v_id;
  return jsonb_build_object('id', v_id);
end $$;

revoke execute on function public.quote_link_supplier(uuid, text), public.live_quote_token(text),
  public.external_quote_view(public.external_tokens), public.external_target_project(text, uuid)
  from public, anon, authenticated;
revoke execute on function public.external_get_rfq(text), public.external_submit_quote(text, jsonb, text),
  public.external_get_markup_comments(text, uuid), public.external_add_markup_comment(text, uuid, text)
  from public;
grant execute on function public.external_get_rfq(text), public.external_submit_quote(text, jsonb, text),
  public.external_get_markup_comments(text, uuid), public.external_add_markup_comment(text, uuid, text)
  to anon, authenticated, service_role;
