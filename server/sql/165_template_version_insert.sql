-- The report studio saves a template version as a plain insert into `report_templates`, then
-- archives the older ready versions and marks the set ready. The server keeps the version's
-- rules on that insert: its own id, author and time, the next number under the set's lock, the
-- replaced ready version, a master from the same set and at least one section; it archives the
-- older ready versions and marks the set ready itself, so the client's later steps only repeat
-- what is done, and a client may mark a set ready only once it has a ready version.

create or replace function public.report_templates_before_insert() returns trigger
language plpgsql set search_path = public, pg_temp as $$
declare
  v_newest public.report_templates;
begin
  if not public.report_client_writes() then
    return new;
  end if;
  if jsonb_typeof(new.sections) is distinct from 'array' or jsonb_array_length(new.sections) = 0 then
    raise exception '최소 1개 섹션이 필요합니다' using errcode = '22023';
  end if;
  perform 1 from public.report_template_sets where id = new.set_id and org_id = new.org_id for update;
  if not found then
    raise exception 'the set is not one of the organisation''s' using errcode = '42501';
  end if;
  if new.master_source_id is not null
     and not exists (select 1 from public.report_template_sources where id = new.master_source_id and set_id = new.set_id) then
    raise exception 'the format master is not a source of this set' using errcode = '22023';
  end if;
  select * into v_newest from public.report_templates where set_id = new.set_id order by version desc, created_at desc limit 1;
  new.id := gen_random_uuid();
  new.created_by := auth.uid();
  new.created_at := now();
  new.name := btrim(coalesce(new.name, ''));
  new.report_kind := btrim(coalesce(new.report_kind, ''));
  new.version := coalesce(v_newest.version, 0) + 1;
  new.status := 'ready';
  new.replaces_id := case when v_newest.status = 'ready' then v_newest.id end;
  return new;
end $$;

-- Runs as the owner: the set's status is not the client's to write.
create or replace function public.report_templates_after_insert() returns trigger
language plpgsql security definer set search_path = public, pg_temp as $$
begin
  update public.report_templates set status = 'archived' where set_id = new.set_id and status = 'ready' and version < new.version;
  update public.report_template_sets set status = 'ready' where id = new.set_id and status is distinct from 'ready';
  return null;
end $$;

drop trigger if exists report_templates_before_insert on public.report_templates;
create trigger report_templates_before_insert before insert on public.report_templates
  for each row execute function public.report_templates_before_insert();
drop trigger if exists report_templates_after_insert on public.report_templates;
create trigger report_templates_after_insert after insert on public.report_templates
  for each row when (new.status = 'ready') execute function public.report_templates_after_insert();

-- A set's status and analysis stay the backend's and the AI proxy's, except that a client may
-- mark a set ready once one of its versions is.
create or replace function public.report_template_sets_before_update() returns trigger
language plpgsql set search_path = public, pg_temp as $$
begin
  new.id := old.id;
  new.org_id := old.org_id;
  new.created_by := old.created_by;
  new.created_at := old.created_at;
  if public.report_client_writes() then
    new.analysis := old.analysis;
    if not (new.status = 'ready' and exists (select 1 from public.report_templates t where t.set_id = old.id and t.status = 'ready')) then
      new.status := old.status;
    end if;
  end if;
  return new;
end $$;

drop policy if exists report_templates_add on public.report_templates;
create policy report_templates_add on public.report_templates for insert to authenticated
  with check (public.is_org_manager(org_id));

grant insert on public.report_templates to authenticated;
revoke execute on function public.report_templates_before_insert(), public.report_templates_after_insert() from public, anon, authenticated;
