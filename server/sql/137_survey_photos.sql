-- Survey photos: "<project>/survey_<area>__<number>-<seq>__<photo id>.<ext>". Added by the
-- project's writers, never overwritten (no update policy), images only and of bounded size;
-- read with view rights; removed by their uploader or the project's owner.

create or replace function public.survey_photo_max_bytes() returns bigint
language sql immutable as $$ select 26214400::bigint $$;

create or replace function public.is_survey_photo_name(p_name text) returns boolean
language sql immutable as $$
  select p_name ~ '^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}/survey_[^/]+$'
     and public.drawing_project_of(p_name) is not null
$$;

create or replace function public.survey_photo_addable(p_name text, p_metadata jsonb) returns boolean
language sql stable as $$
  select public.is_survey_photo_name(p_name)
     and storage.extension(p_name) in ('jpg', 'jpeg', 'png', 'webp', 'gif', 'heic', 'heif')
     and coalesce((p_metadata ->> 'size')::bigint, 0) <= public.survey_photo_max_bytes()
     and public.has_project_permission(public.drawing_project_of(p_name), 'uploadSheets')
$$;

drop policy if exists drawings_survey_read on storage.objects;
create policy drawings_survey_read on storage.objects for select to authenticated
  using (bucket_id = 'drawings' and public.is_survey_photo_name(name)
         and public.has_project_permission(public.drawing_project_of(name), 'view'));
drop policy if exists drawings_survey_create on storage.objects;
create policy drawings_survey_create on storage.objects for insert to authenticated
  with check (bucket_id = 'drawings' and public.survey_photo_addable(name, metadata));
drop policy if exists drawings_survey_remove on storage.objects;
create policy drawings_survey_remove on storage.objects for delete to authenticated
  using (bucket_id = 'drawings' and public.is_survey_photo_name(name)
         and (owner = auth.uid() or public.project_role(public.drawing_project_of(name)) = 'owner'));
