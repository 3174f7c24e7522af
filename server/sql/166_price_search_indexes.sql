-- The price search filters a mirror's names with a contains-pattern and orders the matches by
-- name. With a plain name btree the planner walks the names in order and filters as it goes,
-- guessing that matches are spread evenly; the names of one product word sit together, so the
-- walk reads most of the table before the first match and the trigram index is never used.
-- Limited to the names a range reaches (every name is >= ''), the btree still serves a read from
-- a key on, but not a contains-search, which goes through the trigram index and orders only its
-- matches.
drop index if exists public.material_catalog_name;
create index material_catalog_name on public.material_catalog (dtl_prdct_nm) where dtl_prdct_nm >= '';

drop index if exists public.facility_price_name;
create index facility_price_name on public.facility_price (prdct_nm) where prdct_nm >= '';
