-- Quotes a member may not touch, links that stop acting once their request is decided, and one
-- answer for every quote a caller cannot see.

-- Only while the request is out for quotes may a supplier's link comment or fetch a drawing;
-- once it is awarded or void the link keeps at most a read of its own view.
create or replace function public.quote_link_acting_rfq(p_row public.external_tokens) returns void
language plpgsql stable security definer set search_path = public, pg_temp as $$
begin
  if public.rfq_status_of(p_row.target_id) is distinct from 'sent' then
    raise exception '진행 중인 견적요청이 아닙니다' using errcode = '22023';
  end if;
end $$;
revoke execute on function public.quote_link_acting_rfq(public.external_tokens) from public, anon, authenticated;

create or replace function public.external_add_markup_comment(p_token text, p_sheet_id uuid, p_body text) returns jsonb
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_row public.external_tokens := public.live_quote_token(p_token);
  v_id uuid;
begin
  perform public.quote_link_acting_rfq(v_row);
  perform public.attached_rfq_sheet(v_row.target_id, p_sheet_id);
  if char_length(btrim(coalesce(p_body, ''))) not between 1 and 4000 then
    raise exception 'a comment has 1 to 4000 characters' using errcode = '22023';
  end if;
  insert into public.markup_comments (rfq_id, sheet_id, project_id, author, ext_email, ext_token_id, body)
  values (v_row.target_id, p_sheet_id, v_row.project_id, null, v_row.email, v_row.id, btrim(p_body))
  returning id into v_id;
  return jsonb_build_object('id', v_id);
end $$;

create or replace function public.rfq_sheet_view(p_token text, p_sheet_id uuid) returns jsonb
language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
  v_token public.external_tokens := public.live_quote_token(p_token);
  v_sheet public.sheets;
begin
  perform public.quote_link_acting_rfq(v_token);
  select s.* into v_sheet from public.sheets s
    join public.rfq_attachments a on a.sheet_id = s.id and a.rfq_id = v_token.target_id
   where s.id = p_sheet_id and s.project_id = v_token.project_id;
  if v_sheet.id is null or v_sheet.file_type = 'ifc' then
    raise exception 'link not found' using errcode = 'P0002';
  end if;
  return public.guest_sheet_json(v_sheet);
end $$;

-- A member enters quotes for suppliers who answered otherwise; a quote the supplier sent
-- through its own link is the supplier's, and the awarded quote stays as it was awarded.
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
  if exists (select 1 from public.quotes q where q.rfq_id = v_rfq.id and q.supplier_id = p_supplier and q.is_awarded) then
    raise exception 'the awarded quote cannot be changed' using errcode = '22023';
  end if;
  if exists (select 1 from public.external_tokens t
              where t.target_kind = 'rfq' and t.target_id = v_rfq.id and t.supplier_id = p_supplier
                and t.responded_at is not null) then
    raise exception 'the supplier submitted this quote through its link' using errcode = '22023';
  end if;
  return public.store_quote(v_rfq, p_supplier, p_lines, p_valid_until, p_note, 'quote');
end $$;

-- A caller who cannot see a quote's project hears "quote not found", as for an unknown id.
create or replace function public.award_quote(p_quote_id uuid) returns jsonb
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_quote public.quotes;
  v_rfq public.rfqs;
begin
  select * into v_quote from public.quotes q where q.id = p_quote_id;
  if not found or not public.has_project_permission(v_quote.project_id, 'view') then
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
