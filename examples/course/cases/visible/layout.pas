program layout;
	(* a tab at the start of a line is one blank *)
var	a,	bb,	ccc:	integer;
begin
  a := 1 + 2 + 3 + 4 + 5 + 6 + 7 + 8 + 9 + 10 + 11 + 12 + 13 + 14 + 15 + 16 + 17 + 18 + 19 + 20 + 21 + 22 + 23 + 24 + 25 + 26 + 27 + 28 + 29 + 30 + 31 + 32 + 33 + 34 + 35 + 36 + 37 + 38 + 39;
  bb := 'a string literal that goes on for longer than the seventy-nine characters a quoted literal keeps';
	ccc	:=	a	*	bb;
  a := 1.5e3; bb := 10..20
end.
