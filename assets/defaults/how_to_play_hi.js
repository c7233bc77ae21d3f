// Shows one tip of the day on the how-to-play page.
(function () {
  var tips = [
    "ज़्यादा टिकट, ज़्यादा मौके: खेल जितने मुफ़्त टिकट दे, सब लें।",
    "लाइव स्क्रीन खुली रखें: नंबर बोले जाते ही आपके लिए कट जाते हैं।",
    "हर नंबर की आवाज़ सुनने के लिए साउंड चालू रखें।"
  ];
  var tip = document.getElementById("tip");
  if (tip) tip.textContent = "सुझाव: " + tips[new Date().getDate() % tips.length];
})();
