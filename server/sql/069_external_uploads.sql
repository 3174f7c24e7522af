-- Guest attachments. The server's "external-upload" function grants one object name at a time
-- to a live respond link of an issue or a submittal that has not answered yet, and signs an
-- upload URL for it; the guest then registers the arrived file with the token. Only a granted,
-- arrived and unregistered name of that token registers. Grants never registered are swept.

create table if not exists public.external_upload_grants (
  id uuid primary key default gen_random_uuid(),
  token_id uuid not null references public.external_tokens (id) on delete cascade,
  storage_path text not null unique,
  created_at timestamptz not null default now(),
  attached_at timestamptz,
  swept_at timestamptz
);
create index if not exists external_upload_grants_token on public.external_upload_grants (token_id);
create index if not exists external_upload_grants_open on public.external_upload_grants (created_at)
  where attached_at is null and swept_at is null;

-- The live link a guest may attach files through: respond scope, an issue or a submittal (of
-- p_kind when given), no response sent yet.
create or replace function public.external_upload_token(p_token text, p_kind text default null)
returns public.external_tokens
language plpgsql stable security definer set search_path = public, pg_temp as $$
declare
  v_row public.external_tokens := public.live_external_token(p_token);
begin
  if v_row.scope <> 'respond' or v_row.target_kind not in ('issue', 'submittal')
     or v_row.target_kind is distinct from coalesce(p_kind, v_row.target_kind) then
    raise exception '이 링크로는 첨부할 수 없습니다' using errcode = '42501';
  end if;
  if v_row.responded_at is not null then
    raise exception '이미 사용된 링크입니다' using errcode = '23505';
  end if;
  return v_row;
end $$;

-- A new object name for one guest file, "<project>/<kind>_<record>__<uuid>.<ext>", at most 10
-- per link (swept ones included). The token's row lock keeps two racing grants under the cap.
create or replace function public.grant_external_upload(p_token text, p_extension text) returns jsonb
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_row public.external_tokens := public.external_upload_token(p_token);
  v_path text;
begin
  if coalesce(p_extension, '') !~ '^[a-z0-9]{1,8}$' then
    raise exception 'unknown file extension' using errcode = '22023';
  end if;
  perform 1 from public.external_tokens t where t.id = v_row.id for update;
  if (select count(*) from public.external_upload_grants g where g.token_id = v_row.id) >= 10 then
    raise exception '이 링크로는 파일을 10개까지 올릴 수 있습니다' using errcode = '54000';
  end if;
  v_path := v_row.project_id::text || '/' || v_row.target_kind || '_' || v_row.target_id::text
            || '__' || gen_random_uuid()::text || '.' || p_extension;
  insert into public.external_upload_grants (token_id, storage_path) values (v_row.id, v_path);
  return jsonb_build_object('kind', v_row.target_kind, 'path', v_path);
end $$;

-- Marks the token's grant of p_path registered, once, when its object has arrived.
create or replace function public.claim_external_upload(p_token text, p_kind text, p_path text)
returns public.external_tokens
language plpgsql volatile security definer set search_path = public, storage, pg_temp as $$
declare
  v_row public.external_tokens := public.external_upload_token(p_token, p_kind);
  v_grant public.external_upload_grants;
begin
  update public.external_upload_grants g set attached_at = now()
   where g.token_id = v_row.id and g.storage_path = p_path and g.attached_at is null and g.swept_at is null
     and exists (select 1 from storage.objects o where o.bucket_id = 'drawings' and o.name = g.storage_path)
  returning * into v_grant;
  if found then
    return v_row;
  end if;
  select * into v_grant from public.external_upload_grants g where g.token_id = v_row.id and g.storage_path = p_path;
  if not found then
    raise exception '이 링크로 받은 업로드가 아닙니다' using errcode = '42501';
  elsif v_grant.attached_at is not null then
    raise exception '이미 등록된 파일입니다' using errcode = '23505';
  end if;
  raise exception '파일이 아직 올라오지 않았습니다' using errcode = 'P0002';
end $$;

-- A guest's photo on an issue: no uploader, the file name as caption.
create or replace function public.external_attach_issue_photo(p_token text, p_path text, p_caption text default null)
returns jsonb
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_row public.external_tokens := public.claim_external_upload(p_token, 'issue', p_path);
  v_id uuid;
begin
  insert into public.issue_photos (issue_id, storage_path, caption)
  values (v_row.target_id, p_path, nullif(btrim(left(coalesce(p_caption, ''), 255)), ''))
  returning id into v_id;
  -- A signed-in member on a guest link uploads as the guest, not as themselves.
  update public.issue_photos p set added_by = null where p.id = v_id;
  return jsonb_build_object('id', v_id, 'path', p_path);
end $$;

-- A guest's file on a submittal: no uploader, the link's e-mail.
create or replace function public.external_attach_submittal(p_token text, p_path text, p_caption text default null)
returns jsonb
language plpgsql volatile security definer set search_path = public, pg_temp as $$
declare
  v_row public.external_tokens := public.claim_external_upload(p_token, 'submittal', p_path);
  v_id uuid;
begin
  insert into public.submittal_attachments (item_id, storage_path, caption, uploaded_by, ext_email)
  values (v_row.target_id, p_path, btrim(left(coalesce(p_caption, ''), 255)), null, v_row.email)
  returning id into v_id;
  return jsonb_build_object('id', v_id, 'path', p_path);
end $$;

-- Objects of grants older than p_age that were never registered go, and their grants are
-- marked swept (they still count against the link's cap). Called by the server on each grant.
create or replace function public.sweep_external_uploads(p_age interval default interval '24 hours') returns integer
language plpgsql volatile security definer set search_path = public, storage, pg_temp as $$
declare
  v_swept integer;
begin
  with gone as (
    update public.external_upload_grants g set swept_at = now()
     where g.attached_at is null and g.swept_at is null and g.created_at < now() - p_age
    returning g.storage_path
  ), removed as (
    delete from storage.objects o using gone where o.bucket_id = 'drawings' and o.name = gone.storage_path
    returning 1
  )
  select count(*) into v_swept from gone;
  return v_swept;
end $$;

alter table public.external_upload_grants enable row level security;
revoke all on public.external_upload_grants from public, anon, authenticated;
grant all on public.external_upload_grants to service_role;

revoke execute on function public.external_upload_token(text, text), public.claim_external_upload(text, text, text),
  public.grant_external_upload(text, text), public.sweep_external_uploads(interval)
  from public, anon, authenticated;
grant execute on function public.grant_external_upload(text, text), public.sweep_external_uploads(interval) to service_role;
grant execute on function public.external_attach_issue_photo(text, text, text),
  public.external_attach_submittal(text, text, text) to anon;
