-- The drawings a supplier opens from a quote link ("rfq-sheet"): only a sheet attached to the
-- link's request, with its published live markups, answered like a share link's sheet.

-- One sheet as a guest sees it: its own fields and published live markups, never an author.
create or replace function public.guest_sheet_json(p_sheet public.sheets) returns jsonb
language sql stable security definer set search_path = public, pg_temp as $$
  select jsonb_build_object(
    'storagePath', p_sheet.storage_path,
    'fileType', p_sheet.file_type,
    'sheetName', p_sheet.name,
    'projectName', (select p.name from public.projects p where p.id = p_sheet.project_id),
    'pageCount', p_sheet.page_count,
    'markups', coalesce((
      select jsonb_agg(jsonb_build_object('ann_id', m.ann_id, 'kind', m.kind, 'payload', m.payload,
                                          'page_index', m.page_index, 'layer', m.layer,
                                          'review_status', m.review_status)
                       order by m.created_at, m.id)
        from public.markups m
       where m.sheet_id = p_sheet.id and m.visibility = 'published' and m.deleted_at is null), '[]'::jsonb))
$$;

create or replace function public.shared_sheet_view(p_token text) returns jsonb
language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
  v_link public.share_links;
  v_sheet public.sheets;
begin
  select * into v_link from public.share_links l where l.token_hash = public.invitation_token_hash(p_token);
  if found then
    select * into v_sheet from public.sheets s where s.id = v_link.target_sheet_id;
  end if;
  if v_link.id is null or v_link.revoked_at is not null or v_link.expires_at <= now()
     or v_sheet.id is null or v_sheet.storage_path is null or v_sheet.file_type = 'ifc' then
    raise exception 'link not found' using errcode = 'P0002';
  end if;
  return public.guest_sheet_json(v_sheet);
end $$;

-- A sheet not yet uploaded answers without a storage path, so the page can say the file is
-- missing; every other refusal reads as an unknown link.
create or replace function public.rfq_sheet_view(p_token text, p_sheet_id uuid) returns jsonb
language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
  v_token public.external_tokens := public.live_quote_token(p_token);
  v_sheet public.sheets;
begin
  select s.* into v_sheet from public.sheets s
    join public.rfq_attachments a on a.sheet_id = s.id and a.rfq_id = v_token.target_id
   where s.id = p_sheet_id and s.project_id = v_token.project_id;
  if v_sheet.id is null or v_sheet.file_type = 'ifc' then
    raise exception 'link not found' using errcode = 'P0002';
  end if;
  return public.guest_sheet_json(v_sheet);
end $$;

revoke all on function public.guest_sheet_json(public.sheets), public.shared_sheet_view(text),
  public.rfq_sheet_view(text, uuid) from public, anon, authenticated;
grant execute on function public.guest_sheet_json(public.sheets), public.shared_sheet_view(text),
  public.rfq_sheet_view(text, uuid) to service_role;
