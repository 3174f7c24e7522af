-- The material catalogue and supplier directory of an organisation (or of one person), and
-- the read-only mirrors of public price data searched beside them. The mirrors are filled
-- by operators (scripts/load-price-mirror); no client role writes them.

create extension if not exists pg_trgm;

-- Who may see and edit a catalogue row: the creator of a personal row, or any non-guest
-- member of the row's organisation.
create or replace function public.catalog_row_allowed(p_org uuid, p_creator uuid) returns boolean
language sql stable security definer set search_path = public, pg_temp as $$
  select case when p_org is null then p_creator = auth.uid()
              else coalesce(public.org_role_of(p_org) in ('owner', 'admin', 'member'), false) end
$$;

create or replace function public.catalog_disciplines() returns text[]
language sql immutable as $$
  select array['structural', 'civil', 'geotechnical', 'mep', 'architectural', 'landscape', 'environmental',
               'construction', 'fence', 'vertical_transport']
$$;

create table if not exists public.materials (
  id uuid primary key default gen_random_uuid(),
  org_id uuid references public.orgs (id) on delete cascade,
  created_by uuid references auth.users (id) on delete cascade,
  name text not null check (btrim(name) <> ''),
  spec text,
  model text,
  unit text,
  discipline text check (discipline is null or discipline = any (public.catalog_disciplines())),
  category_code text,
  default_unit_price numeric check (default_unit_price is null or default_unit_price >= 0),
  note text,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index if not exists materials_org_name on public.materials (org_id, name);
create index if not exists materials_creator on public.materials (created_by);

create table if not exists public.suppliers (
  id uuid primary key default gen_random_uuid(),
  org_id uuid references public.orgs (id) on delete cascade,
  created_by uuid references auth.users (id) on delete cascade,
  name text not null check (btrim(name) <> ''),
  biz_no text,
  contact_person text,
  phone text,
  email text,
  region text,
  categories text[] not null default '{}',
  note text,
  created_at timestamptz not null default now(),
  updated_at timestamptz not null default now()
);
create index if not exists suppliers_org_name on public.suppliers (org_id, name);
create index if not exists suppliers_creator on public.suppliers (created_by);

-- The id, creator and times are the server's; the organisation is fixed at insert and must be
-- one where the caller is a full member.
create or replace function public.catalog_before_write() returns trigger
language plpgsql set search_path = public, pg_temp as $$
begin
  if tg_op = 'INSERT' then
    new.id := gen_random_uuid();
    new.created_by := auth.uid();
    new.created_at := now();
    if new.org_id is not null and coalesce(public.org_role_of(new.org_id) in ('owner', 'admin', 'member'), false) is not true then
      raise exception 'not a member of this organisation' using errcode = '42501';
    end if;
  else
    new.id := old.id;
    new.org_id := old.org_id;
    new.created_by := old.created_by;
    new.created_at := old.created_at;
  end if;
  new.updated_at := now();
  return new;
end $$;

drop trigger if exists materials_before_write on public.materials;
create trigger materials_before_write before insert or update on public.materials
  for each row execute function public.catalog_before_write();
drop trigger if exists suppliers_before_write on public.suppliers;
create trigger suppliers_before_write before insert or update on public.suppliers
  for each row execute function public.catalog_before_write();

alter table public.materials enable row level security;
alter table public.suppliers enable row level security;
drop policy if exists materials_rw on public.materials;
create policy materials_rw on public.materials for all to authenticated
  using (public.catalog_row_allowed(org_id, created_by))
  with check (public.catalog_row_allowed(org_id, created_by));
drop policy if exists suppliers_rw on public.suppliers;
create policy suppliers_rw on public.suppliers for all to authenticated
  using (public.catalog_row_allowed(org_id, created_by))
  with check (public.catalog_row_allowed(org_id, created_by));
revoke all on public.materials, public.suppliers from public, anon, authenticated;
grant select, insert, update, delete on public.materials, public.suppliers to authenticated;
grant all on public.materials, public.suppliers to service_role;

-- Public price mirrors.
create table if not exists public.material_catalog (
  prdct_idnt_no text,
  prdct_clsfc_no text,
  dtl_prdct_nm text,
  contract_unit_price numeric,
  unit text,
  discipline text,
  corp_nm text,
  mas_yn text,
  excellent_yn text,
  contract_no text,
  supply_region text,
  dlvr_term_days integer,
  dlvr_place_nm text,
  delivery_cond text,
  reg_date date,
  raw jsonb not null default '{}'
);
create index if not exists material_catalog_name_trgm on public.material_catalog using gin (dtl_prdct_nm gin_trgm_ops);
create index if not exists material_catalog_name on public.material_catalog (dtl_prdct_nm);

create table if not exists public.facility_price (
  prdct_idnt_no text,
  prdct_clsfc_no text,
  prdct_nm text,
  price numeric,
  unit text,
  discipline text,
  price_kind text,
  supply_area text,
  vat_included boolean,
  standard_date date
);
create index if not exists facility_price_name_trgm on public.facility_price using gin (prdct_nm gin_trgm_ops);
create index if not exists facility_price_name on public.facility_price (prdct_nm);
create index if not exists facility_price_discipline on public.facility_price (discipline, prdct_nm);

create table if not exists public.search_synonyms (
  kw text not null,
  alias text not null,
  primary key (kw, alias)
);

alter table public.material_catalog enable row level security;
alter table public.facility_price enable row level security;
alter table public.search_synonyms enable row level security;
drop policy if exists material_catalog_read on public.material_catalog;
create policy material_catalog_read on public.material_catalog for select to authenticated using (true);
drop policy if exists facility_price_read on public.facility_price;
create policy facility_price_read on public.facility_price for select to authenticated using (true);
drop policy if exists search_synonyms_read on public.search_synonyms;
create policy search_synonyms_read on public.search_synonyms for select to authenticated using (true);
revoke all on public.material_catalog, public.facility_price, public.search_synonyms from public, anon, authenticated;
grant select on public.material_catalog, public.facility_price, public.search_synonyms to authenticated;
grant all on public.material_catalog, public.facility_price, public.search_synonyms to service_role;

-- Two supplier names are one company when these keys are equal; web/procurement/companyKey.ts
-- computes the same key, and company-key.cases.json holds the cases of both.
create or replace function public.company_key(p_name text) returns text
language sql immutable as $$
  select lower(regexp_replace(
    regexp_replace(coalesce(p_name, ''), '\((주|株)\)|㈜|주식회사|유한회사', '', 'g'),
    '\s+', '', 'g'))
$$;

-- Companies selling products whose name matches the keyword or one of its synonyms, with
-- their product statistics and the directory supplier of the same company the caller may
-- read. Runs as the caller, so the directory match obeys the suppliers' row security.
create or replace function public.suppliers_for_keyword(p_query text) returns jsonb
language sql stable security invoker set search_path = public, pg_temp as $$
  with q as (select lower(btrim(coalesce(p_query, ''))) as text),
  terms as (
    select distinct t from (
      select (select text from q) as t
      union all
      select lower(s.alias) from public.search_synonyms s, q
       where q.text <> '' and strpos(q.text, lower(s.kw)) > 0
    ) x where btrim(t) <> ''
    limit 20
  ),
  hits as (
    select c.* from public.material_catalog c
     where btrim(coalesce(c.corp_nm, '')) <> ''
       and exists (select 1 from terms
                    where c.dtl_prdct_nm ilike '%' || replace(replace(replace(terms.t, '\', '\\'), '%', '\%'), '_', '\_') || '%')
     limit 5000
  ),
  grouped as (
    select h.corp_nm,
           count(*) as product_count,
           min(h.contract_unit_price) as min_price,
           max(h.contract_unit_price) as max_price,
           round(avg(h.contract_unit_price)) as avg_price,
           coalesce(array_agg(distinct h.supply_region) filter (where btrim(coalesce(h.supply_region, '')) <> ''), '{}') as regions,
           bool_or(h.mas_yn = 'Y') as has_mas,
           bool_or(h.excellent_yn = 'Y') as has_excellent,
           coalesce(array_agg(distinct h.discipline) filter (where h.discipline is not null), '{}') as disciplines,
           (array_agg(distinct h.dtl_prdct_nm) filter (where h.dtl_prdct_nm is not null))[1:3] as sample_products
      from hits h group by h.corp_nm
     order by count(*) desc, h.corp_nm
     limit 100
  )
  select coalesce(jsonb_agg(jsonb_build_object(
           'corp_nm', g.corp_nm, 'product_count', g.product_count, 'min_price', g.min_price, 'max_price', g.max_price,
           'avg_price', g.avg_price, 'regions', to_jsonb(g.regions), 'has_mas', coalesce(g.has_mas, false),
           'has_excellent', coalesce(g.has_excellent, false), 'disciplines', to_jsonb(g.disciplines),
           'sample_products', coalesce(to_jsonb(g.sample_products), '[]'),
           'matched_supplier_id', (select s.id from public.suppliers s
                                    where public.company_key(s.name) = public.company_key(g.corp_nm)
                                    order by s.created_at, s.id limit 1))
           order by g.product_count desc, g.corp_nm), '[]')
    from grouped g
$$;

revoke execute on function public.catalog_row_allowed(uuid, uuid), public.catalog_before_write() from public, anon;
revoke execute on function public.suppliers_for_keyword(text), public.company_key(text), public.catalog_disciplines() from public, anon;
grant execute on function public.suppliers_for_keyword(text), public.company_key(text), public.catalog_disciplines(),
  public.catalog_row_allowed(uuid, uuid) to authenticated, service_role;
