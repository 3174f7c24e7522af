// The checking calculator tab: inputs for the three calculations, the result recomputed on
// every change and shown with its inputs, formula, source and steps.
import { useMemo, useState, type ReactNode } from "react";
import { Badge } from "../../core/ui/scoped/Badge";
import { NumberInput } from "../../core/ui/scoped/NumberInput";
import { SegmentedControl } from "../../core/ui/scoped/SegmentedControl";
import { useDictionary } from "../../text/lang";
import {
  coverCheck,
  EXPOSURES,
  exposureLabel,
  formatCalcNumber,
  MEMBER_TYPES,
  memberTypeLabel,
  REBAR_BARS,
  rebarWeight,
  sectionProps,
  type Calculation,
  type CoverCheck,
  type Exposure,
  type MemberType,
  type RebarWeight,
  type SectionProps,
} from "./calculations";
import styles from "./calc.module.css";

type CalcTab = "rebar" | "section" | "cover";
const TABS: readonly CalcTab[] = ["rebar", "section", "cover"];

type Outcome =
  | { tab: "rebar"; calc: Calculation<RebarWeight> }
  | { tab: "section"; calc: Calculation<SectionProps> }
  | { tab: "cover"; calc: Calculation<CoverCheck> }
  | { error: string };

type CalcTexts = ReturnType<typeof useDictionary>["calc"];
const INPUT_NAMES: Record<string, keyof CalcTexts["field"]> = {
  lengthM: "lengthM",
  barLabel: "barLabel",
  b: "width",
  h: "height",
  memberType: "memberType",
  exposure: "exposure",
  declaredMm: "declaredMm",
};

function inputValue(name: string, value: string | number): string {
  if (name === "memberType") return memberTypeLabel(value as MemberType);
  if (name === "exposure") return exposureLabel(value as Exposure);
  return typeof value === "number" ? formatCalcNumber(value) : value;
}

export function CalcPanel() {
  const dictionary = useDictionary();
  const text = dictionary.calc;
  const [tab, setTab] = useState<CalcTab>("rebar");
  const [bar, setBar] = useState("D25");
  const [lengthM, setLengthM] = useState(10);
  const [b, setB] = useState(300);
  const [h, setH] = useState(600);
  const [member, setMember] = useState<MemberType>("beam_column");
  const [exposure, setExposure] = useState<Exposure>("no_earth_indoor");
  const [declared, setDeclared] = useState(40);

  const outcome = useMemo((): Outcome => {
    try {
      if (tab === "rebar") return { tab, calc: rebarWeight(lengthM, bar) };
      if (tab === "section") return { tab, calc: sectionProps(b, h) };
      return { tab, calc: coverCheck(member, exposure, declared) };
    } catch (error) {
      return { error: error instanceof Error ? error.message : String(error) };
    }
  }, [tab, bar, lengthM, b, h, member, exposure, declared]);

  return (
    <section className={styles.panel} aria-label={text.title}>
      <p className={styles.sub}>{text.subtitle}</p>
      <SegmentedControl aria-label={text.title} options={TABS.map((value) => ({ value, label: text.tab[value] }))} value={tab} onChange={setTab} />
      <div className={styles.fields}>
        {tab === "rebar" && (
          <>
            <Choice label={text.field.barLabel} value={bar} options={REBAR_BARS} name={(value) => value} onChange={setBar} />
            <NumberInput label={text.field.lengthM} value={lengthM} onValueChange={setLengthM} min={0} step={0.5} precision={3} />
          </>
        )}
        {tab === "section" && (
          <>
            <NumberInput label={text.field.width} value={b} onValueChange={setB} min={1} step={10} />
            <NumberInput label={text.field.height} value={h} onValueChange={setH} min={1} step={10} />
          </>
        )}
        {tab === "cover" && (
          <>
            <Choice<MemberType> label={text.field.memberType} value={member} options={MEMBER_TYPES} name={memberTypeLabel} onChange={setMember} />
            <Choice<Exposure> label={text.field.exposure} value={exposure} options={EXPOSURES} name={exposureLabel} onChange={setExposure} />
            <NumberInput label={text.field.declaredMm} value={declared} onValueChange={setDeclared} min={0} step={5} />
          </>
        )}
      </div>
      <div aria-live="polite">{"error" in outcome ? <p className={styles.error} role="alert">{`${text.invalid} — ${outcome.error}`}</p> : <CalcResult outcome={outcome} />}</div>
      <p className={styles.disclaimer}>{text.disclaimer}</p>
    </section>
  );
}

interface ChoiceProps<V extends string> {
  label: string;
  value: V;
  options: readonly V[];
  name(value: V): string;
  onChange(value: V): void;
}

function Choice<V extends string>({ label, value, options, name, onChange }: ChoiceProps<V>) {
  return (
    <label className={styles.select}>
      {label}
      <select value={value} onChange={(event) => onChange(event.target.value as V)}>
        {options.map((option) => (
          <option key={option} value={option}>
            {name(option)}
          </option>
        ))}
      </select>
    </label>
  );
}

function Block({ title, children }: { title: string; children: ReactNode }) {
  return (
    <div className={styles.block}>
      <h4>{title}</h4>
      {children}
    </div>
  );
}

function CalcResult({ outcome }: { outcome: Exclude<Outcome, { error: string }> }) {
  const dictionary = useDictionary();
  const text = dictionary.calc;
  const { calc } = outcome;
  return (
    <>
      <Block title={text.block.input}>
        <dl className={styles.rows}>
          {Object.entries(calc.inputs).map(([name, value]) => (
            <Row key={name} name={INPUT_NAMES[name] ? text.field[INPUT_NAMES[name]] : name} value={inputValue(name, value)} />
          ))}
        </dl>
      </Block>
      <Block title={text.block.formula}>
        <p className={styles.mono}>{calc.formula}</p>
      </Block>
      <Block title={text.block.source}>
        {typeof calc.source === "string" ? (
          <p>{calc.source}</p>
        ) : (
          <>
            <p>
              {calc.source.standard} · {calc.source.version} · {text.asOf(calc.source.asOf)}
            </p>
            <p className={styles.sub}>{calc.source.note}</p>
          </>
        )}
      </Block>
      <Block title={text.block.steps}>
        <ol className={styles.mono}>
          {calc.steps.map((step, index) => (
            <li key={index}>{step}</li>
          ))}
        </ol>
      </Block>
      <Block title={text.block.result}>
        {outcome.tab === "rebar" && (
          <p className={styles.headline}>
            <span className={styles.figure}>{formatCalcNumber(outcome.calc.result.weightKg)}</span> kg <span>{text.result.weightKg}</span>
          </p>
        )}
        {outcome.tab === "section" && (
          <dl className={styles.rows}>
            <Row name={text.result.area} value={`${formatCalcNumber(outcome.calc.result.area)} mm²`} />
            <Row name={text.result.inertia} value={`${formatCalcNumber(outcome.calc.result.momentOfInertia)} mm⁴`} />
            <Row name={text.result.modulus} value={`${formatCalcNumber(outcome.calc.result.sectionModulus)} mm³`} />
            <Row name={text.result.gyration} value={`${formatCalcNumber(outcome.calc.result.radiusOfGyration)} mm`} />
          </dl>
        )}
        {outcome.tab === "cover" && <CoverResult result={outcome.calc.result} />}
      </Block>
    </>
  );
}

const COMPARISON_BADGE = { below_min: "danger", meets_or_exceeds: "success", no_reference: "warning" } as const;

function CoverResult({ result }: { result: CoverCheck }) {
  const dictionary = useDictionary();
  const text = dictionary.calc;
  return (
    <>
      <p>
        {text.result.compare} <Badge variant={COMPARISON_BADGE[result.comparison]}>{text.compare[result.comparison]}</Badge>
      </p>
      <dl className={styles.rows}>
        <Row name={text.result.min} value={result.minMm === null ? "—" : `${formatCalcNumber(result.minMm)} mm`} />
        <Row name={text.result.declared} value={`${formatCalcNumber(result.declaredMm)} mm`} />
      </dl>
      <p>{result.note}</p>
      <p className={styles.banner} role="note">
        {dictionary.axReview.engineerNeeded}
      </p>
    </>
  );
}

function Row({ name, value }: { name: string; value: string }) {
  return (
    <>
      <dt>{name}</dt>
      <dd>{value}</dd>
    </>
  );
}
