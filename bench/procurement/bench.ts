// Prints the price search's p50/p95 over loopback as a signed-in member, for terms of 2, 3 and 5
// syllables, and suppliers_for_keyword's, each against a 50-row key read of the same table in
// the same run, then the searches again without the trigram indexes. Target: p95 at most 5x the
// key read from 3 syllables on; a 2-syllable term has no trigram to use and is only reported.
import { startServer } from "../../tests/contract/harness";
import { signedUp } from "../../tests/contract/markups-fixture";
import { searchMaterialPrices } from "../../web/procurement/catalog/search";
import { suppliersForKeyword } from "../../web/procurement/catalog/service";
import { finish, percentile, report } from "../support/measure";

const CATALOGUE = 300_000;
const FACILITY = 100_000;
const ROUNDS = 40;
const TARGET = 5;
// Invented product words; the terms below occur in some of the names built from them.
const WORDS = ["레미콘", "철근", "합판", "각재", "단열재", "방수시트", "석고보드", "강화유리", "타일", "시멘트",
  "골재", "스테인리스강관", "전선관", "케이블", "수성도료", "적벽돌", "콘크리트블록", "앵커볼트", "거푸집", "난간대"];
const TERMS: [string, string, boolean][] = [
  ["2 syllables", "철근", false],
  ["3 syllables", "레미콘", true],
  ["5 syllables", "스테인리스", true],
];

async function main(): Promise<void> {
  const server = await startServer();
  try {
    const words = `(array[${WORDS.map((w) => `'${w}'`).join(",")}])`;
    await server.sql(`
      insert into public.material_catalog (prdct_idnt_no, dtl_prdct_nm, contract_unit_price, unit, corp_nm, mas_yn, supply_region)
      select 'C-' || n, ${words}[1 + n % ${WORDS.length}] || ' 규격' || (n % 997) || '-' || (n / 997), 1000 + n % 90000, 'EA',
             '(주)가상상사' || (n % 400), case when n % 7 = 0 then 'Y' else 'N' end, '지역' || (n % 17)
        from generate_series(1, ${CATALOGUE}) n;
      insert into public.facility_price (prdct_idnt_no, prdct_nm, price, unit, discipline, price_kind)
      select 'F-' || n, ${words}[1 + (n * 7) % ${WORDS.length}] || ' 시설' || (n % 991) || '-' || (n / 991), 500 + n % 70000, 'm',
             'civil', case when n % 3 = 0 then 'market' else 'facility' end
        from generate_series(1, ${FACILITY}) n;
      analyze public.material_catalog; analyze public.facility_price;`);
    const member = await signedUp(server, "buyer");
    const client = member.client;
    const sample = async (run: () => Promise<unknown>) => {
      const times: number[] = [];
      await run();
      for (let i = 0; i < ROUNDS; i++) {
        const began = performance.now();
        await run();
        times.push(performance.now() - began);
      }
      times.sort((a, b) => a - b);
      return { p50: percentile(times, 0.5), p95: percentile(times, 0.95) };
    };
    const keyRead = await sample(async () => {
      const { error } = await client.from("material_catalog").select("*").order("dtl_prdct_nm").gte("dtl_prdct_nm", "레미콘").limit(50);
      if (error) throw new Error(error.message);
    });
    const ms = (s: { p50: number; p95: number }) => `p50 ${s.p50.toFixed(1)} ms, p95 ${s.p95.toFixed(1)} ms`;
    console.log(`50-row key read: ${ms(keyRead)}`);

    const searches = async (label: string) => {
      const out = new Map<string, { p50: number; p95: number }>();
      for (const [name, term] of TERMS) {
        const found = await searchMaterialPrices(client, { search: term });
        if (found.length === 0) throw new Error(`no offer matched ${term}`);
        out.set(name, await sample(() => searchMaterialPrices(client, { search: term })));
        console.log(`searchMaterialPrices ${name} "${term}" ${label}: ${ms(out.get(name)!)}`);
      }
      return out;
    };
    const indexed = await searches("with trigram indexes");
    const keyword = await sample(() => suppliersForKeyword(client, "레미콘"));
    console.log(`suppliers_for_keyword "레미콘": ${ms(keyword)}`);

    await server.sql("drop index public.material_catalog_name_trgm; drop index public.facility_price_name_trgm;");
    const plain = await searches("without trigram indexes");

    for (const [name, , held] of TERMS) {
      const ratio = indexed.get(name)!.p95 / keyRead.p95;
      const detail = `p95 ${indexed.get(name)!.p95.toFixed(1)} ms vs key read ${keyRead.p95.toFixed(1)} ms; without trigrams ${plain.get(name)!.p95.toFixed(1)} ms`;
      if (held) report(`price search ${name}`, ratio, `<= ${TARGET}`, ratio <= TARGET, detail);
      else console.log(`price search ${name} (reported only): ${ratio.toFixed(2)}x [${detail}]`);
    }
    const keywordRatio = keyword.p95 / keyRead.p95;
    console.log(`suppliers_for_keyword (reported): ${keywordRatio.toFixed(2)}x the key read`);
  } finally {
    await server.stop();
  }
  finish();
}

await main();
